#pragma once
// What the single-module update windows of the families share: the chosen file and its read off
// the UI thread when START is clicked, the stacked panels and their buttons, the start panel's
// preparation (its choosers filled once) and CLOSE. A family's window adds its choosers, its
// updater and the caller that updater knows, and how a run starts, stops and is shown.
//
// Threads: the UI thread, but for what reaches the window through its poster. START's image is
// read on the shared pool and its bytes posted back before the family's run starts.
#include "core/controllers/BaseController.h"
#include "core/controllers/BinaryFileChoice.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/controllers/ModuleUpdatePanels.h"
#include "core/controllers/ResultIcons.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

protected:
    // What START's click chose, applied to the image once its bytes are back on the UI thread.
    using Run = std::function<void(const QByteArray& image)>;

    ModuleUpdateWindow();

    // Wires the bound panels' buttons and file row to this window and draws the result icons.
    void connectPanels(ResultIcons::Colour colour);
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

    std::shared_ptr<WindowPoster> m_poster;
    FileDialog m_fileDialog;
    ModuleUpdatePanels m_view;

private:
    void fileRead(ChosenFileRead::Result read, const Run& run);
    void setReadingFile(bool reading);

    std::optional<QString> m_chosenFile;
    RunAsync m_runAsync;
    bool m_prepared = false;
    bool m_readingFile = false;
};

} // namespace gantrel::core::controllers
