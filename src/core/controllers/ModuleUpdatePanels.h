#pragma once
// The controls and panel logic the single-module update windows share: five stacked panels
// (start, waiting for the bootloader, flashing, success, failure) with one in front at a time,
// the module and firmware-type choosers, the file row, the flashing bar and the six buttons.
// The window binds the controls with its own binder (whether a missing control is an error is
// the window's decision) and keeps what only it shows. UI thread only.
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QObject;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace gantrel::core::controllers {

class ModuleUpdatePanels
{
public:
    // What the buttons and the file row do.
    struct Actions
    {
        std::function<void()> start, stop, back, restart, close, chooseFile;
    };

    template <class Bind>
    void bind(const Bind& bind)
    {
        bind(panels, "panels");
        bind(startContainer, "startContainer");
        bind(waitBLContainer, "waitBLContainer");
        bind(flashContainer, "flashContainer");
        bind(successContainer, "successContainer");
        bind(failContainer, "failContainer");
        bind(moduleComboStack, "moduleSelectionComboStack");
        bind(fwTypeComboStack, "fwTypeSelectionComboStack");
        bind(moduleCombo, "moduleSelectionCombo");
        bind(fwTypeCombo, "fwTypeSelectionCombo");
        bind(fileRow, "fileRow");
        bind(flashingBox, "flashingBox");
        bind(filePathLbl, "filePathLbl");
        bind(errorContents, "error_contents");
        bind(successIcon, "successIcon");
        bind(failIcon, "failIcon");
        bind(startBtn, "startBtn");
        bind(stopBtn, "stopBtn");
        bind(backBtn, "backBtn");
        bind(closeSuccessBtn, "closeSuccessBtn");
        bind(closeFailBtn, "closeFailBtn");
        bind(restartFailBtn, "restartFailBtn");
        bind(flashing, "flashing");
    }

    // Wires the buttons and the file row to the window (`context`).
    void connect(QObject* context, const Actions& actions);
    void dropShadows();

    // START enabled while `startable`; it takes the focus when it turns on.
    void refreshStart(bool startable);
    // The chosen file's absolute path in the file row, or nothing.
    void showChosenFile(const std::optional<QString>& file);
    // The data of the chooser's current item; none while nothing is chosen.
    static std::optional<int> chosenData(const QComboBox* combo);
    // The chosen file's absolute path when it names an existing file.
    static std::optional<std::filesystem::path> flashableFile(const std::optional<QString>& file);

    void showPanel(QWidget* panel);
    QWidget* frontPanel() const;
    void setBar(double fraction);
    // The start panel with an empty bar.
    void reset();
    // The bootloader is awaited: STOP takes the focus.
    void showWaiting();
    void showFlashing();
    // The end of a run: success only when the run stored no error at all.
    void showFinished(bool withoutErrors);
    void showExitedByUser();
    void showFailure();
    // The failure panel with `why` under its heading.
    void showFailure(const QString& why);

    QPointer<QStackedWidget> panels;
    QPointer<QWidget> startContainer, waitBLContainer, flashContainer, successContainer, failContainer;
    QPointer<QWidget> moduleComboStack, fwTypeComboStack, fileRow, flashingBox;
    QPointer<QComboBox> moduleCombo, fwTypeCombo;
    QPointer<QLabel> filePathLbl, errorContents, successIcon, failIcon;
    QPointer<QPushButton> startBtn, stopBtn, backBtn, closeSuccessBtn, closeFailBtn, restartFailBtn;
    QPointer<QProgressBar> flashing;

private:
    bool m_startWasEnabled = false;
};

} // namespace gantrel::core::controllers
