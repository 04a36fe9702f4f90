#include "basic/controllers/quorra/QorConfigurationWriteSequence.h"

#include "core/helpers/ProcessLogUploader.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/Motor.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QDateTime>
#include <QThreadPool>
#include <QUuid>

#include <exception>

namespace gantrel::basic::controllers {

using quorra::ModuleState;
using quorra::display::Display;
using quorra::parameters::EnumValue;
using quorra::parameters::Value;
using DP = quorra::display::parameters::DisplayParameter;

namespace {

std::optional<Display::ControlType> controlTypeOf(const Value& v)
{
    if (const auto* e = std::get_if<EnumValue>(&v))
        return e->as<Display::ControlType>();
    return std::nullopt;
}

// The write set with CONTROL_TYPE replaced in place.
QorConfigurationWriteSequence::Parameters withControlType(const QorConfigurationWriteSequence::Parameters& set,
                                                          Display::ControlType type)
{
    quorra::parameters::Writer writer = *set.getWriter();
    writer.add(DP::CONTROL_TYPE, Value{EnumValue::of(type)});
    return QorConfigurationWriteSequence::Parameters(std::move(writer));
}

} // namespace

QorConfigurationWriteSequence::QorConfigurationWriteSequence(Latch& displayConnected, Page page)
    : m_displayConnected(displayConnected), m_page(std::move(page))
{
    m_upload = [](const QString& text, const QString& name) {
        return core::helpers::ProcessLogUploader::uploadLog(text, name);
    };
    m_runAsync = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

QorConfigurationWriteSequence::~QorConfigurationWriteSequence()
{
    std::lock_guard lock(m_threadMutex);
    m_thread.requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

QString QorConfigurationWriteSequence::reportName(const QUuid& id, qint64 msSinceEpoch)
{
    return QStringLiteral("event_") + QString::number(0) + QLatin1Char('/') + id.toString(QUuid::WithoutBraces)
           + QLatin1Char('-') + QString::number(msSinceEpoch / 1000) + QStringLiteral(".json");
}

bool QorConfigurationWriteSequence::start(Request request)
{
    bool idle = false;
    if (!m_running.compare_exchange_strong(idle, true)) {
        if (m_page.message)
            m_page.message(QStringLiteral("Write already in progress"));
        return false;
    }
    std::lock_guard lock(m_threadMutex);
    // The previous run has cleared the flag as its last step; joining it is quick.
    m_thread = utility::WorkerThread("Configuration Write", [this, request = std::move(request)] {
        try {
            run(request);
        } catch (const utility::InterruptedError&) {
        } catch (const std::exception& e) {
            if (m_page.error)
                m_page.error(QStringLiteral("Writing the configuration failed: ") + QString::fromUtf8(e.what()));
        }
        m_running.store(false);
        if (m_page.finished)
            m_page.finished();
    });
    return true;
}

std::shared_ptr<const QorConfigurationWriteSequence::ChangeTable> QorConfigurationWriteSequence::motorChanges() const
{
    std::lock_guard lock(m_tablesMutex);
    return m_motorTable;
}

std::shared_ptr<const QorConfigurationWriteSequence::ChangeTable> QorConfigurationWriteSequence::displayChanges() const
{
    std::lock_guard lock(m_tablesMutex);
    return m_displayTable;
}

bool QorConfigurationWriteSequence::sleep(std::chrono::milliseconds duration)
{
    if (!utility::ThisThread::sleepFor(duration))
        throw utility::InterruptedError();
    return true;
}

void QorConfigurationWriteSequence::run(const Request& request)
{
    {
        std::lock_guard lock(m_tablesMutex);
        m_motorTable = std::make_shared<ChangeTable>();
        m_displayTable = std::make_shared<ChangeTable>();
    }
    writeMotor(request);
    utility::ThisThread::throwIfInterrupted();
    writeDisplay(request);
    utility::ThisThread::throwIfInterrupted();
    report();
}

void QorConfigurationWriteSequence::writeMotor(const Request& request)
{
    quorra::motor::Motor* motor = request.motor.get();
    if (!motor || motor->getState() != ModuleState::APP_CONNECTED) {
        m_page.error(QStringLiteral("Motor is not connected"));
        return;
    }
    if (!request.motorFieldsValid) {
        m_page.motorInvalid(request.motorValidation);
        return;
    }
    Parameters set;
    try {
        set = QorConfigurationParameterSets::motorWriteSet(request.inputs, motor->getRawFWVersion(), false);
    } catch (const std::exception& e) {
        m_page.error(QStringLiteral("Error writing motor parameters: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!set.getWriter() || set.getWriter()->empty()) {
        m_page.message(QStringLiteral("No changes to write for motor parameters"));
        return;
    }
    Parameters before = Parameters::toReadBack(set);
    motor->readParameters(before); // what the motor held; an incomplete answer still records the rest
    const bool written = motor->writeParameters(set);
    if (!written)
        m_page.error(QStringLiteral("Error writing motor parameters"));
    sleep(m_timings.afterWrite);
    Parameters after = Parameters::toReadBack(set);
    const bool readBack = motor->readParameters(after);
    auto table = std::make_shared<ChangeTable>();
    QorConfigurationParameterSets::fillChanges(*table, &QorConfigurationParameterSets::motorName, before, after);
    {
        std::lock_guard lock(m_tablesMutex);
        m_motorTable = table;
    }
    if (readBack)
        m_page.motorWritten(after);
    else if (written)
        m_page.error(QStringLiteral("Error writing motor parameters"));
}

void QorConfigurationWriteSequence::writeDisplay(const Request& request)
{
    Display* display = request.display.get();
    if (!display || display->getState() != ModuleState::APP_CONNECTED) {
        m_page.error(QStringLiteral("Display is not connected"));
        return;
    }
    if (!request.controlValid) {
        m_page.displayInvalid(request.controlValidation);
        return;
    }
    Parameters set;
    try {
        set = QorConfigurationParameterSets::displayWriteSet(request.inputs, display->getRawFWVersion(), false);
    } catch (const std::exception& e) {
        m_page.error(QStringLiteral("Error writing display parameters: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!set.getWriter() || set.getWriter()->empty()) {
        m_page.message(QStringLiteral("No changes to write for display parameters"));
        return;
    }
    Parameters before = Parameters::toReadBack(set);
    const bool beforeRead = display->readParameters(before);

    bool restart = false;
    if (beforeRead) {
        const auto newType = controlTypeOf(Parameters::getWriteValue(set, &DP::CONTROL_TYPE));
        const auto oldType = controlTypeOf(Parameters::getReadValue(before, &DP::CONTROL_TYPE));
        if (newType && newType != oldType && *newType == Display::ControlType::RING) {
            if (oldType == Display::ControlType::RING_DIGITAL)
                set = withControlType(set, Display::ControlType::RING_DIGITAL); // a digital ring stays digital
            else
                restart = true;
        }
    }
    const bool written = display->writeParameters(set);
    if (!written)
        m_page.error(QStringLiteral("Error writing display parameters"));
    sleep(m_timings.afterWrite);
    if (restart)
        restartDisplay(*display);

    Parameters after = Parameters::toReadBack(set);
    const bool readBack = display->readParameters(after);
    auto table = std::make_shared<ChangeTable>();
    QorConfigurationParameterSets::fillChanges(*table, &QorConfigurationParameterSets::displayName, before, after);
    {
        std::lock_guard lock(m_tablesMutex);
        m_displayTable = table;
    }
    if (readBack)
        m_page.displayWritten(after);
    else if (written)
        m_page.error(QStringLiteral("Error writing display parameters"));
}

void QorConfigurationWriteSequence::restartDisplay(Display& display)
{
    // The first wait takes up a release from before the restart; each later one ends as soon as
    // the display is back in its application.
    m_displayConnected.awaitResultInterruptible(m_timings.beforeRestart);
    display.restart(false);
    for (const std::chrono::milliseconds wait : m_timings.afterRestart)
        m_displayConnected.awaitResultInterruptible(wait);
}

void QorConfigurationWriteSequence::report()
{
    std::shared_ptr<const ChangeTable> motor = motorChanges();
    std::shared_ptr<const ChangeTable> display = displayChanges();
    if (motor->rowKeySet().empty() && display->rowKeySet().empty())
        return;
    core::data::QorEventReport report;
    report.generate(core::data::QorEventReport::EventType::PARAMETER_CHANGE, motor, display, nullptr);
    const QString name = reportName(QUuid::createUuid(), QDateTime::currentMSecsSinceEpoch());
    Upload upload = m_upload;
    m_runAsync([upload, text = report.toJsonString(), name] {
        if (upload)
            upload(text, name);
    });
}

} // namespace gantrel::basic::controllers
