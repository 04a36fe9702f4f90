#pragma once
// What the single-module update windows of the families share: the chosen file and its read off
// the UI thread when START is clicked, the stacked panels and their buttons, the start panel's
// preparation (its choosers filled once), the question before an image goes to a module that
// is absent or reports another type, the end of a run (the failure panel lists the run's stored
// errors, the one that ended the module's work as an error; the console gets one closing line)
// and CLOSE. A family's window adds its choosers, its updater and the caller that updater knows,
// and how a run starts, stops and is shown.
//
// Threads: the UI thread, but for what reaches the window through its poster. START's image is
// read on the shared pool and its bytes posted back before the family's run starts.
#include "core/controllers/BaseController.h"
#include "core/controllers/BinaryFileChoice.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/controllers/ModuleUpdatePanels.h"
#include "core/helpers/MessageBundle.h"
#include "core/process/ProcessError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace gantrel::core::controllers {

class WindowPoster;

class ModuleUpdateWindow : public BaseController
{
    Q_OBJECT
public:
    // Shows the open dialog; none when the technician cancels. Throws when the dialog fails.
    using FileDialog = BinaryFileChoice::FileDialog;
    // Runs a task off the UI thread.
    using RunAsync = ChosenFileRead::RunAsync;

    ~ModuleUpdateWindow() override;

    QString getPageTitle() const override { return QString(); }
    void onLayOut() override { prepareView(); }
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    void prepareView();
    virtual void chooseFile() = 0;
    void start();
    virtual void stop() = 0;
    void cancel() { stop(); }
    void close();
    void back() { resetView(); }
    void restart() { resetView(); }
    void resetView();

    // The chosen file (shown as an absolute path), or none.
    void setChosenFile(std::optional<QString> file);
    const std::optional<QString>& chosenFile() const { return m_chosenFile; }
    // The updater runs and this window is the caller of its run.
    virtual bool ownsRun() const = 0;
    QWidget* frontPanel() const;
    // START's image is being read (off the UI thread); START is disabled meanwhile.
    bool readingFile() const { return m_readingFile; }

    // Replaces the file dialog (tests).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    // Replaces the off-UI-thread runner of the image read (tests).
    void setRunAsync(RunAsync run) { m_runAsync = std::move(run); }

    // A stored error's own text in place of the bundle's, or none.
    using MessageFor = std::function<std::optional<QString>(const process::ProcessError&)>;

    // One line per stored error of a run: its level, its code and its text, in the bundle's
    // language where the bundle has the code's text ("Error 311034: Flashing ... failed"). The
    // texts are the bundle's keys under `keys`: `keys`.error, `keys`.warning, `keys`.error.<code>.
    // An error whose code is among `ending` ended the module's work and reads as an error
    // whatever its level; `messageFor` may give an error's text instead.
    static QString errorText(const helpers::BundlePtr& bundle, const QString& keys,
                             const std::vector<process::ProcessError>& errors, const std::set<QString>& ending = {},
                             const MessageFor& messageFor = {});

    // What the bike tells of the module a chosen image is for, read before anything is sent.
    struct Target
    {
        // The module's name on the bike ("VCU", "MOTOR") and the type the image is chosen for.
        QString module;
        QString chosenType;
        // Its heart-beats are heard; the type it reports while it is.
        bool present = false;
        std::optional<QString> reportedType;
        bool differs() const { return present && reportedType != chosenType; }
    };

    // The console's one line on how an update ended: what was written (module type, firmware
    // type, file), then success, or the failure and why (the errors that ended the module's work,
    // else every stored error, in English). Any thread.
    static QString closingLine(const QString& what, bool succeeded, const std::vector<process::ProcessError>& errors,
                               const std::set<QString>& ending, const MessageFor& messageFor = {},
                               const std::optional<QString>& why = std::nullopt);
    static void printClosingLine(const QString& what, bool succeeded, const std::vector<process::ProcessError>& errors,
                                 const std::set<QString>& ending, const MessageFor& messageFor = {},
                                 const std::optional<QString>& why = std::nullopt);
    // "<type> <firmware type> from <file>", the run's part of its closing line.
    static QString runText(const QString& type, const QString& firmwareType, const QString& file);

protected:
    // What START's click chose, applied to the image once its bytes are back on the UI thread.
    using Run = std::function<void(const QByteArray& image)>;

    // `keys`: the family's prefix of the window's bundle keys (the failure panel's error lines,
    // errorText; the question before writing).
    explicit ModuleUpdateWindow(QString keys);

    // Runs `write` at once when the module is there and reports the chosen type. Otherwise asks
    // first over the panels ("MODULE NOT FOUND" or "OTHER MODULE TYPE" naming both types):
    // CANCEL sends nothing, WRITE ANYWAY runs `write`.
    void writeAfterCheck(const Target& target, std::function<void()> write);
    // A stored error's own text on the failure panel in place of the bundle's, or none.
    virtual std::optional<QString> entryMessage(const process::ProcessError&) const { return std::nullopt; }

    // Wires the bound panels' buttons and file row to this window and draws the result icons.
    void connectPanels();
    // Once, on the first preparation: the choosers filled and bound, what the role may not
    // choose hidden.
    virtual void prepareChoices() = 0;
    // A module is chosen.
    virtual bool moduleChosen() const = 0;
    // The run of the current choices; none while one is missing.
    virtual Run chosenRun() = 0;
    // The window's own start-panel controls, before START is refreshed.
    virtual void refreshChoices() {}
    // The start panel after a change of choice, file or read: the window's own controls, then
    // START, enabled while a module and a file are chosen and no image is being read (it takes
    // the focus when it turns on).
    void refreshControls();
    // The window is still open (one closed while it read or asked starts nothing).
    bool windowShown() const;
    // The end of a run: the success panel only when the updater announced success and the run
    // stored no error at all (a warning included); otherwise the failure panel with the stored
    // errors, or without a list when there are none.
    void showRunEnd(bool announcedSuccess, const std::vector<process::ProcessError>& errors,
                    const std::set<QString>& ending = {});

    std::shared_ptr<WindowPoster> m_poster;
    FileDialog m_fileDialog;
    ModuleUpdatePanels m_view;

private:
    void fileRead(ChosenFileRead::Result read, const Run& run);
    void setReadingFile(bool reading);

    const QString m_keys;
    std::optional<QString> m_chosenFile;
    RunAsync m_runAsync;
    bool m_prepared = false;
    bool m_readingFile = false;
};

} // namespace gantrel::core::controllers
