#include "core/controllers/ProcessBaseController.h"

#include "core/helpers/validators/ValidatorBase.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace gantrel::core::controllers {

namespace {

// The validators a process window added to one field, kept as a child of the field.
class ProcessFieldValidators : public QObject
{
public:
    static constexpr const char* kName = "gantrelProcessFieldValidators";

    static ProcessFieldValidators* of(QLineEdit* field, bool& created)
    {
        created = false;
        if (auto* found = field->findChild<ProcessFieldValidators*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            return found;
        created = true;
        auto* made = new ProcessFieldValidators(field);
        made->setObjectName(QLatin1String(kName));
        return made;
    }

    QList<QPointer<helpers::validators::ValidatorBase>> validators;

private:
    using QObject::QObject;
};

void setColours(QLineEdit* field, const QColor& focus, const QColor& unfocus)
{
    field->setProperty("focusColor", focus);
    field->setProperty("unFocusColor", unfocus);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border-bottom: 1px solid %1; } QLineEdit:focus { border-bottom: 2px solid %2; }")
            .arg(unfocus.name(), focus.name()));
}

QStringList classesOf(const QWidget* widget)
{
    return widget->property("styleClass").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void setClasses(QWidget* widget, const QStringList& classes)
{
    widget->setProperty("styleClass", classes.join(QLatin1Char(' ')));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// "//a///b/" -> "/a/b": repeated separators collapsed, a final one dropped.
QString normalised(const QString& path)
{
    QString p = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return p;
}

// One look at the control on the UI thread: true once it is visible and holds the focus (the
// task ends), false to look again after the next pause.
struct FocusPass
{
    std::mutex mutex;
    std::condition_variable_any answered;
    std::optional<bool> done;
};

} // namespace

ProcessBaseController::ProcessBaseController() = default;

ProcessBaseController::~ProcessBaseController()
{
    stopFocusTask();
}

// ---- validators ---------------------------------------------------------------------------------

void ProcessBaseController::addValidator(QLineEdit* field, helpers::validators::ValidatorBase* validator)
{
    if (!field || !validator)
        return;
    // The base keeps the field's validators for validateTextFields.
    BaseController::addValidator(field, validator);
    bool created = false;
    ProcessFieldValidators* list = ProcessFieldValidators::of(field, created);
    if (list->validators.contains(validator))
        return;
    list->validators.append(validator);
    QPointer<ProcessFieldValidators> guard(list);
    QPointer<QLineEdit> target(field);
    const auto recolour = [guard, target](bool validate) {
        if (!guard || !target)
            return;
        bool valid = true;
        for (const auto& v : guard->validators) {
            if (!v)
                continue;
            if (validate)
                v->validate();
            valid = valid && !v->getHasErrors();
        }
        if (valid)
            setColours(target, VALID_FOCUS_COLOR, VALID_UNFOCUS_COLOR);
        else
            setColours(target, INVALID_COLOR, INVALID_COLOR);
    };
    if (created)
        connect(field, &QLineEdit::textChanged, list, [recolour] { recolour(true); });
    // Connected after the base's own handler, so the process window's colours win.
    connect(validator, &helpers::validators::ValidatorBase::hasErrorsChanged, list, [recolour] { recolour(false); });
}

// ---- result labels ------------------------------------------------------------------------------

void ProcessBaseController::setLabelTestStatus(int status, QLabel* label)
{
    if (!label)
        return;
    const bool passed = status == 1;
    label->setText(passed ? ongoing_test_passed : test_failed);
    if (QWidget* parent = label->parentWidget())
        addStyleClass(parent, passed ? QStringLiteral("passed") : QStringLiteral("failed"));
}

void ProcessBaseController::addStyleClass(QWidget* widget, const QString& styleClass)
{
    if (!widget)
        return;
    QStringList classes = classesOf(widget);
    if (classes.contains(styleClass))
        return;
    classes.append(styleClass);
    setClasses(widget, classes);
}

void ProcessBaseController::removeStyleClass(QWidget* widget, const QString& styleClass)
{
    if (!widget)
        return;
    QStringList classes = classesOf(widget);
    if (classes.removeAll(styleClass) == 0)
        return;
    setClasses(widget, classes);
}

bool ProcessBaseController::hasStyleClass(const QWidget* widget, const QString& styleClass)
{
    return widget && classesOf(widget).contains(styleClass);
}

// ---- focus task ---------------------------------------------------------------------------------

void ProcessBaseController::repeatFocus(QWidget* node)
{
    stopFocusTask();
    if (!node)
        return;
    QPointer<QWidget> target(node);
    QPointer<QObject> context(this);
    auto running = m_focusRunning;
    running->store(true);
    m_focusTask = utility::WorkerThread("focus-task", [target, context, running](std::stop_token stop) {
        struct Done
        {
            std::atomic<bool>& flag;
            ~Done() { flag.store(false); }
        } done{*running};
        for (;;) {
            if (!utility::ThisThread::sleepFor(std::chrono::milliseconds(10)))
                return;
            auto pass = std::make_shared<FocusPass>();
            QObject* receiver = context.data();
            if (!receiver)
                return;
            // The control is only looked at on the UI thread.
            QMetaObject::invokeMethod(
                receiver,
                [target, pass] {
                    bool finished = true;
                    if (target) {
                        if (!target->isVisible())
                            finished = false;
                        else if (!target->hasFocus()) {
                            target->setFocus(Qt::OtherFocusReason);
                            finished = false;
                        }
                    }
                    {
                        std::lock_guard lock(pass->mutex);
                        pass->done = finished;
                    }
                    pass->answered.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock lock(pass->mutex);
            if (!pass->answered.wait(lock, stop, [&] { return pass->done.has_value(); }))
                return; // asked to stop (the window closes)
            if (*pass->done)
                return;
        }
    });
}

bool ProcessBaseController::isFocusTaskRunning() const
{
    return m_focusRunning->load();
}

void ProcessBaseController::stopFocusTask()
{
    if (m_focusTask.joinable()) {
        m_focusTask.requestStop();
        m_focusTask.join();
    }
    m_focusTask = utility::WorkerThread();
}

// ---- files beside the program -------------------------------------------------------------------

QString ProcessBaseController::codeLocation() const
{
    if (!m_codeLocation.isEmpty())
        return m_codeLocation;
    return QUrl::fromLocalFile(QCoreApplication::applicationFilePath()).path();
}

QString ProcessBaseController::look_for_config(const QString& subPath) const
{
    return lookFor(subPath, configFileFilter, false);
}

QString ProcessBaseController::look_for_firmware(const QString& subPath) const
{
    return lookFor(subPath, firmwareFilter, true);
}

QString ProcessBaseController::lookFor(const QString& subPath, const FileNameFilter& filter, bool announceFallback) const
{
    const QString location = QString(codeLocation()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString candidate;
    QString fallback;
    bool programFolder = false;
    if (QFileInfo(location).isDir()) {
        candidate = normalised(location + subPath);
        fallback = normalised(location);
    } else {
        QString folder = QFileInfo(location).path();
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        candidate = folder + subPath;
        fallback = folder;
        programFolder = true;
    }
    const QFileInfo info(candidate);
    if (!info.exists() || !info.isReadable()) {
        if (announceFallback && programFolder)
            utility::OutputConsole::toStandardOutput(fallback);
        return fallback + QLatin1Char('/');
    }
    if (!info.isDir())
        return candidate + QLatin1Char('/');
    const QFileInfoList entries =
        QDir(candidate).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QFileInfoList accepted;
    for (const QFileInfo& entry : entries)
        if (filter(entry.fileName()))
            accepted.append(entry);
    if (accepted.size() == 1)
        return accepted.front().absoluteFilePath();
    return candidate + QLatin1Char('/');
}

} // namespace gantrel::core::controllers
