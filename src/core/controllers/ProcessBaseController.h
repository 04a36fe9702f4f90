#pragma once
// Base of the modal windows in which a technician runs a step process on a bike: four fixed
// status texts, a pass/fail mark for result labels, a validator hook with colour feedback, the
// look-up of a single configuration or firmware file beside the program, and a task that keeps
// the keyboard focus on a control until it holds it.
//
// A process window is made with its constructor without arguments; its opener loads its view,
// shows it in a modal window and calls onLayOut; a close request on that window goes to close().
//
// Threads: everything runs on the UI thread except the focus task's polling, which runs on a
// worker owned by the window (ended by close() and by the destructor) and hands every look at
// the control to the UI thread.
#include "core/controllers/BaseController.h"
#include "utility/WorkerThread.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QWidget;

namespace gantrel::core::controllers {

class ProcessBaseController : public BaseController
{
    Q_OBJECT
public:
    // Accepts a directory entry by its name alone.
    using FileNameFilter = std::function<bool(const QString& name)>;

    static inline const QString test_going = QStringLiteral("On-going...");
    static inline const QString test_stopped = QStringLiteral("Stopped");
    static inline const QString ongoing_test_passed = QStringLiteral("Done");
    static inline const QString test_failed = QStringLiteral("Failed");

    static inline const QColor VALID_FOCUS_COLOR{139, 182, 60};
    static inline const QColor VALID_UNFOCUS_COLOR{174, 174, 174};
    static inline const QColor INVALID_COLOR{172, 47, 30};

    ProcessBaseController();
    ~ProcessBaseController() override;

    // Every text change validates the field with all of its validators; valid: focus colour
    // green, unfocused grey; invalid: both red (properties "focusColor" and "unFocusColor").
    void addValidator(QLineEdit* field, helpers::validators::ValidatorBase* validator) override;

    // Status 1: "Done" and style class "passed" on the label's parent; otherwise "Failed" and
    // "failed". The other class stays. A null label is ignored.
    static void setLabelTestStatus(int status, QLabel* label);

    // Starts the focus task for the control and returns at once: every 10 ms it looks (on the
    // UI thread) whether the control is visible; once it is, it asks for the focus until the
    // control holds it. A new call replaces the running task; close() and the destructor end it,
    // and so does the control's destruction.
    void repeatFocus(QWidget* node);
    bool isFocusTaskRunning() const;

    // The single ".xml" (".bin") entry of the folder <program location><subPath> as an absolute
    // path, else that folder followed by "/" (the program folder followed by "/" when the
    // folder cannot be read). subPath is appended as it is (pass it with a leading "/").
    QString look_for_config(const QString& subPath) const;
    QString look_for_firmware(const QString& subPath) const;

    bool getMachineRunning() const { return machineRunning; }

    // Ends the window's work and hides its window.
    virtual void close() = 0;

    // Whether the widget's "styleClass" property lists the class.
    static bool hasStyleClass(const QWidget* widget, const QString& styleClass);

    // Tests: the path the look-ups start from in place of the running program's file.
    void setCodeLocationForTesting(const QString& path) { m_codeLocation = path; }

protected:
    const FileNameFilter firmwareFilter = [](const QString& name) {
        return name.toLower().endsWith(QLatin1String(".bin"));
    };
    const FileNameFilter configFileFilter = [](const QString& name) {
        return name.toLower().endsWith(QLatin1String(".xml"));
    };
    bool machineRunning = false;

    // Ends the focus task (joins its worker).
    void stopFocusTask();

    // The space-separated style classes of a widget (property "styleClass"); adding one that is
    // there, or removing one that is not, changes nothing. The widget is polished again.
    static void addStyleClass(QWidget* widget, const QString& styleClass);
    static void removeStyleClass(QWidget* widget, const QString& styleClass);

private:
    QString lookFor(const QString& subPath, const FileNameFilter& filter, bool announceFallback) const;
    QString codeLocation() const;

    QString m_codeLocation;
    std::shared_ptr<std::atomic<bool>> m_focusRunning = std::make_shared<std::atomic<bool>>(false);
    utility::WorkerThread m_focusTask;
};

} // namespace gantrel::core::controllers
