#pragma once
// What the Torvel unit's two update windows share: the chosen file and its read off the UI
// thread, the stacked panes, the close request turned into a question while a run goes on, and
// the success row's follow-up button kept out of its row until a run offers it.
//
// Threads: the UI thread, but for what reaches the window through its poster.
#include "core/controllers/BaseController.h"
#include "core/controllers/BinaryFileChoice.h"
#include "core/controllers/ChosenFileRead.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace gantrel::core::controllers {

class WindowPoster;

class TorvelUpdateWindow : public BaseController
{
    Q_OBJECT
public:
    // Shows the open dialog; none when the technician cancels. Throws when the dialog fails.
    using FileDialog = BinaryFileChoice::FileDialog;
    // Runs a task off the UI thread.
    using RunAsync = std::function<void(std::function<void()>)>;

    void chooseFile();
    // The chosen file (shown as an absolute path), or none.
    void setChosenFile(std::optional<QString> file);
    const std::optional<QString>& chosenFile() const { return m_fwLocalFile; }
    // START's file is being read (off the UI thread); START is disabled meanwhile.
    bool readingFile() const { return m_readingFile; }
    // Whether a close request of the window is turned into the in-progress question.
    bool closeRedirected() const { return m_redirectClose; }
    QWidget* frontPane() const;
    virtual void updateButtons() = 0;

    // Replace the file dialog and the off-UI-thread runner (tests).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setRunAsync(RunAsync run) { m_runAsync = std::move(run); }

protected:
    // `questionKeys` starts the bundle keys of the in-progress question (".update_in_progress.title"
    // and ".body" follow).
    explicit TorvelUpdateWindow(QString questionKeys);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a close request during a run may ask now; else it is refused without a word.
    virtual bool mayAskBeforeClosing() const { return true; }
    // STOP in the in-progress question.
    virtual void stopAndClose() = 0;

    // Installs the filter on the window that turns its close request into the question while a
    // run goes on and drops the subscriptions once it closes.
    void watchWindowClose();
    void setReadingFile(bool reading);
    void showPane(QWidget* pane);
    // Closes the window at once, whatever runs.
    void closeWindow();
    // The button's shadow frame, which takes its enabling and its place in a row.
    QWidget* frameOf(QWidget* button) const;
    // Takes the follow-up button out of the success row.
    void hideSuccessHint();
    static void setBar(QProgressBar* bar, double fraction);

    std::shared_ptr<WindowPoster> m_poster;
    std::optional<QString> m_fwLocalFile;
    FileDialog m_fileDialog;
    RunAsync m_runAsync;
    bool m_redirectClose = false;

    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_successButtonsBox;
    QPointer<QLabel> m_filePathLbl;
    QPointer<QPushButton> m_successHintBtn;

private:
    void askBeforeClosing();

    const QString m_questionKeys;
    bool m_closeFilterInstalled = false;
    bool m_readingFile = false;
};

} // namespace gantrel::core::controllers
