/*
 * Takes a bike through a torque-sensor zero-offset calibration in four steps: subscribe to the
 * modules, check connections and charge, calibrate, and print a stop message. Module callbacks
 * release values into one shared set of latches, on which the step code waits with time limits.
 * The calibration step asks for pedaling, checks the cadence, starts the motor, waits for hands
 * off, ramps up and runs the calibrator, starting over after some failures. Success, failure and
 * interruption all end in goToIdle, which stops the motor, unsubscribes, and builds and uploads
 * the report.
 */
#include "core/process/quorra/qorcalibration/QorTSCalibration.h"

#include "core/process/FunctionStep.h"
#include "core/process/ProcessReportUpload.h"
#include "core/process/quorra/qorcalibration/QorTSCalibrationRules.h"
#include "core/process/quorra/qorcalibration/TorqueSensorAccess.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModulePropertySubscriber.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/rangeextender/RangeExtenderProperty.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueCadence.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/TextForms.h"
#include "utility/ThisThread.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

namespace gantrel::core::process::qorcalibration {

using helpers::qor_ms_ts_calibration::AVZCalibrator;
using helpers::qor_ms_ts_calibration::CalibrationLog;
using helpers::qor_ms_ts_calibration::TorqueSensorAccess;
using quorra::HeartBeat;
using quorra::ModuleState;
using quorra::torquesensor::TorqueCadence;
using E = QorTSCalibrationError::E;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The class-wide wait points: one calibration at a time waits on them.
struct WaitPoints
{
    // Released by answerHandsOff and not by a module: true means the user let go and wants to
    // continue, false means the user declined.
    utility::RepeatableCountDownLatch<bool> handsOff;
    utility::RepeatableCountDownLatch<HeartBeat> motorHeartBeat;
    utility::RepeatableCountDownLatch<quorra::motor::MotorStatus2> motorStatus2;
    utility::RepeatableCountDownLatch<quorra::motor::MotorDriveStatus> motorDriveStatus;
    utility::RepeatableCountDownLatch<HeartBeat> displayHeartBeat;
    utility::RepeatableCountDownLatch<HeartBeat> sensorHeartBeat;
    utility::RepeatableCountDownLatch<HeartBeat> batteryHeartBeat;
    utility::RepeatableCountDownLatch<quorra::battery::BatteryChargeHealth> batteryChargeHealth;
    utility::RepeatableCountDownLatch<HeartBeat> rangeExtenderHeartBeat;
    utility::RepeatableCountDownLatch<quorra::rangeextender::RangeExtenderChargeHealth> rangeExtenderChargeHealth;
    utility::RepeatableCountDownLatch<TorqueCadence> cadence;
};

WaitPoints& waits()
{
    // Static, so the references to it captured by the module callbacks stay valid after the
    // instance that registered them is gone.
    static WaitPoints points;
    return points;
}

std::mutex& initMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<QorTSCalibration>& current()
{
    static std::shared_ptr<QorTSCalibration> instance;
    return instance;
}

// Gives an empty optional when no value arrives in time. A stop of the process leaves the wait by
// an exception instead, so callers that hold a subscription must release it on that path too.
template <typename T>
std::optional<T> await(utility::RepeatableCountDownLatch<T>& latch, milliseconds timeout)
{
    // A zero wait must not turn into an endless one.
    return latch.awaitResultInterruptible(std::max(timeout, milliseconds(1)));
}

// Indexed by the ordinal of State, so the order here must follow the enum.
constexpr std::array<const char*, 6> kStateNames{
    "IDLE", "CHECKING_PRE_REQUISITES", "WAITING_MANUAL_PEDALING", "WAITING_HANDS_OFF", "RUNNING", "FINISHED"};

bool elapsed(Clock::time_point since, milliseconds limit)
{
    return Clock::now() - since >= limit;
}

// The mean truncated toward zero to one decimal.
double truncatedToTenth(double value)
{
    // 59.97 becomes 599.7, is cut to 599 and gives 59.9, where rounding would give 60.0.
    return std::trunc(value * 10.0) / 10.0;
}

} // namespace

class QorTSCalibration::CadenceSubscriber : public quorra::ModulePropertySubscriber<TorqueCadence>
{
public:
    void handle(const TorqueCadence& value) override { waits().cadence.release(value); }
};

QString QorTSCalibration::toString(State state)
{
    return QString::fromLatin1(kStateNames[static_cast<std::size_t>(state)]);
}

// ---- instance ------------------------------------------------------------------------------------

std::shared_ptr<QorTSCalibration> QorTSCalibration::init()
{
    return init(Settings());
}

// The mutex lets one caller at a time replace the instance, and the previous one is destroyed
// before its successor exists, because both would wait on the same latches. The pointer itself is
// still read and written atomically, since getInstance reads it without taking the mutex.
std::shared_ptr<QorTSCalibration> QorTSCalibration::init(Settings settings)
{
    std::lock_guard lock(initMutex());
    std::shared_ptr<QorTSCalibration> previous = std::atomic_load(&current());
    if (previous)
        previous->destroy();
    auto made = ProcessBase::create<QorTSCalibration>(std::move(settings));
    std::atomic_store(&current(), made);
    return made;
}

std::shared_ptr<QorTSCalibration> QorTSCalibration::getInstance()
{
    return std::atomic_load(&current());
}

void QorTSCalibration::answerHandsOff(bool yes)
{
    waits().handsOff.release(yes);
}

QorTSCalibration::QorTSCalibration(Settings settings)
    : QorProcessBase(nullptr), m_settings(std::move(settings)), m_cadenceSubscriber(std::make_shared<CadenceSubscriber>())
{
}

QorTSCalibration::~QorTSCalibration()
{
    shutDown();
    // An instance dropped without destroy() leaves no subscriber behind on the modules.
    for (quorra::QuorraModule* module :
         {static_cast<quorra::QuorraModule*>(m_motor.get()), static_cast<quorra::QuorraModule*>(m_display.get()),
          static_cast<quorra::QuorraModule*>(m_battery.get()), static_cast<quorra::QuorraModule*>(m_torqueSensor.get()),
          static_cast<quorra::QuorraModule*>(m_rangeExtender.get())}) {
        // A module pointer may be null when that module was not supplied. The casts in the list
        // only give the five pointers one common type to loop over.
        if (module)
            module->removeAllSubscribers(this);
    }
    // The cadence subscriber was registered as an object of its own, not under this as owner, so
    // it is removed separately.
    unsubscribeCadence();
}

bool QorTSCalibration::start()
{
    return startProcess(false, {});
}

std::optional<CalibrationLog> QorTSCalibration::getCalibrationLog() const
{
    std::lock_guard lock(m_dataMutex);
    return m_calibrationLog;
}

QString QorTSCalibration::getReportJson() const
{
    // The same mutex guards the reset in goToAction and the filling in goToIdle, so a caller gets
    // either the empty report, with just its version, or the complete one.
    std::lock_guard lock(m_dataMutex);
    return m_report.toJsonString();
}

std::vector<std::unique_ptr<ProcessStep>> QorTSCalibration::createSteps()
{
    std::vector<std::unique_ptr<ProcessStep>> steps;
    // The steps capture this and call back into the instance. The numbers matter as well as the
    // order: onDisplayState compares the current step's number with STEP_CALIBRATION.
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_IDLE_START, QStringLiteral("IDLE_START"), [this] { goToAction(); }));
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_PREPARATION, QStringLiteral("PREPARATION"), [this] { prepare(); }));
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_CALIBRATION, QStringLiteral("CALIBRATION"), [this] { calibrate(); }));
    steps.push_back(std::make_unique<FunctionStep>(STEP_IDLE_STOP, QStringLiteral("IDLE_STOP"), [this] {
        if (const auto& console = getConsole())
            console->printMessage(QStringLiteral("STOP"));
    }));
    return steps;
}

void QorTSCalibration::log(const QString& text, LOG_LEVEL level)
{
    const auto& console = getConsole();
    if (!console)
        return;
    if (level == LOG_LEVEL::ERROR)
        console->printError(text);
    else if (level == LOG_LEVEL::WARNING)
        console->printWarning(text);
    else
        console->printMessage(text);
}

void QorTSCalibration::onCreate()
{
    m_state.store(State::IDLE);
}

void QorTSCalibration::onDestroy()
{
    for (quorra::QuorraModule* module :
         {static_cast<quorra::QuorraModule*>(m_motor.get()), static_cast<quorra::QuorraModule*>(m_display.get()),
          static_cast<quorra::QuorraModule*>(m_battery.get()), static_cast<quorra::QuorraModule*>(m_torqueSensor.get()),
          static_cast<quorra::QuorraModule*>(m_rangeExtender.get())}) {
        if (module)
            module->removeAllSubscribers(this);
    }
    unsubscribeCadence();
    auto& instance = current();
    std::shared_ptr<QorTSCalibration> self = std::atomic_load(&instance);
    // The shared pointer is cleared only while it still names this object, so destroying an older
    // instance late cannot drop the one that replaced it.
    if (self.get() == this)
        std::atomic_store(&instance, std::shared_ptr<QorTSCalibration>());
}

void QorTSCalibration::onFail()
{
    goToIdle();
}
void QorTSCalibration::onInterrupted()
{
    goToIdle();
}
void QorTSCalibration::onSuccess()
{
    goToIdle();
}

void QorTSCalibration::setState(State state)
{
    // Setting the state it already has prints nothing and does not notify, so listeners hear of
    // real changes only.
    if (m_state.load() == state)
        return;
    utility::OutputConsole::toStandardOutput(toString(state));
    m_state.store(state);
    fireChanged();
}

// ---- helpers -------------------------------------------------------------------------------------

void QorTSCalibration::pause(milliseconds duration)
{
    // A sleep cut short becomes an exception, so that a stop unwinds through the step's retry loop
    // instead of being taken for a finished pause.
    if (!utility::ThisThread::sleepFor(duration))
        throw utility::InterruptedError();
}

void QorTSCalibration::report(E error)
{
    reportUniqueError(QorTSCalibrationError(error));
}

bool QorTSCalibration::command(std::int32_t torque, std::int32_t rpm)
{
    // Gives false when there is no motor. The callers here ignore the result and judge by the
    // measured speed instead.
    return m_motor && m_motor->commandMotor(true, torque, rpm, m_settings.timings.commandDuration, false);
}

// A ramp step the motor's worker has not sent yet would be replaced by the next one: each
// step goes out at least once before the ramp goes on.
void QorTSCalibration::awaitStepSent()
{
    // A wait that fails without an interrupt does not end the run; the ramp simply goes on. Only
    // an interrupted thread turns the failed wait into an exception.
    if (m_motor && !m_motor->awaitValuesSent(m_settings.timings.rampSentWait) && utility::ThisThread::isInterrupted())
        throw utility::InterruptedError();
}

void QorTSCalibration::stopMotor()
{
    if (m_motor)
        m_motor->commandMotor(false, 0, 0, milliseconds(0), false);
}

void QorTSCalibration::subscribeCadence()
{
    // Subscribed only for the phases that need cadence. Each of them must call unsubscribeCadence
    // on its normal way out and in its catch block.
    if (m_torqueSensor)
        m_torqueSensor->registerPropertySubscriber<TorqueCadence>(m_cadenceSubscriber,
                                                                  quorra::torquesensor::TSProperty::TORQUE_CADENCE());
}

void QorTSCalibration::unsubscribeCadence()
{
    if (m_torqueSensor)
        m_torqueSensor->removePropertySubscriber<TorqueCadence>(m_cadenceSubscriber.get(),
                                                                quorra::torquesensor::TSProperty::TORQUE_CADENCE());
}

void QorTSCalibration::onDisplayState(ModuleState state)
{
    // A lost display ends the run only during the calibration step. In the preparation step,
    // prepare checks the display itself and waits for it before reporting an error.
    if (state != ModuleState::DISCONNECTED || !isRunning())
        return;
    const ProcessStep* step = getCurrentStep();
    if (!step || step->getNumber() != STEP_CALIBRATION)
        return;
    // Reported before the stop, so that the error is already recorded when the ending run collects
    // its errors in goToIdle.
    report(E::DISPLAY_NOT_DETECTED);
    stopProcess();
}

// ---- steps ---------------------------------------------------------------------------------------

void QorTSCalibration::goToAction()
{
    if (const auto& console = getConsole())
        console->printMessage(QStringLiteral("START"));
    m_repeatReason.store(RepeatReason::NONE);
    m_endReason.store(EndReason::NONE);
    {
        std::lock_guard lock(m_dataMutex);
        // Report and log are cleared at the start, so a run that ends before the calibrator is
        // reached cannot show the result of an earlier one.
        m_report = data::QorCalibrationReport();
        m_calibrationLog.reset();
    }
    WaitPoints& w = waits();
    // A module that is absent gets no subscriber. Its latch is then not released, and a wait on it
    // runs to its time limit.
    if (m_motor) {
        using quorra::motor::MotorProperty;
        m_motor->registerSubscriber<HeartBeat>(this, MotorProperty::HEART_BEAT(),
                                               [&w](const HeartBeat& v) { w.motorHeartBeat.release(v); });
        m_motor->registerSubscriber<quorra::motor::MotorStatus2>(
            this, MotorProperty::STATUS_2(), [&w](const quorra::motor::MotorStatus2& v) { w.motorStatus2.release(v); });
        m_motor->registerSubscriber<quorra::motor::MotorDriveStatus>(
            this, MotorProperty::DRIVE_STATUS(),
            [&w](const quorra::motor::MotorDriveStatus& v) { w.motorDriveStatus.release(v); });
    }
    if (m_display) {
        using quorra::display::DisplayProperty;
        m_display->registerSubscriber<HeartBeat>(this, DisplayProperty::HEART_BEAT(),
                                                 [&w](const HeartBeat& v) { w.displayHeartBeat.release(v); });
        // Besides its heartbeat, the display's connection state is followed, because losing the
        // display must stop a calibration that is under way.
        m_display->registerSubscriber<ModuleState>(this, DisplayProperty::CONNECTIVITY(),
                                                   [this](const ModuleState& s) { onDisplayState(s); });
    }
    if (m_torqueSensor)
        m_torqueSensor->registerSubscriber<HeartBeat>(this, quorra::torquesensor::TSProperty::HEART_BEAT(),
                                                      [&w](const HeartBeat& v) { w.sensorHeartBeat.release(v); });
    if (m_battery) {
        using quorra::battery::BatteryProperty;
        m_battery->registerSubscriber<HeartBeat>(this, BatteryProperty::HEART_BEAT(),
                                                 [&w](const HeartBeat& v) { w.batteryHeartBeat.release(v); });
        m_battery->registerSubscriber<quorra::battery::BatteryChargeHealth>(
            this, BatteryProperty::CHARGE_HEALTH(),
            [&w](const quorra::battery::BatteryChargeHealth& v) { w.batteryChargeHealth.release(v); });
    }
    if (m_rangeExtender) {
        using quorra::rangeextender::RangeExtenderProperty;
        m_rangeExtender->registerSubscriber<HeartBeat>(this, RangeExtenderProperty::HEART_BEAT(),
                                                       [&w](const HeartBeat& v) { w.rangeExtenderHeartBeat.release(v); });
        m_rangeExtender->registerSubscriber<quorra::rangeextender::RangeExtenderChargeHealth>(
            this, RangeExtenderProperty::CHARGE_HEALTH(),
            [&w](const quorra::rangeextender::RangeExtenderChargeHealth& v) { w.rangeExtenderChargeHealth.release(v); });
    }
}

namespace {

ModuleState stateOf(const quorra::QuorraModule* module)
{
    // A missing module counts as disconnected, so the checks below need no null test of their own,
    // and a pointer that passed appConnected is not null.
    return module ? module->getState() : ModuleState::DISCONNECTED;
}

bool appConnected(const quorra::QuorraModule* module)
{
    return stateOf(module) == ModuleState::APP_CONNECTED;
}

} // namespace

void QorTSCalibration::prepare()
{
    setState(State::CHECKING_PRE_REQUISITES);
    const Timings& t = m_settings.timings;
    WaitPoints& w = waits();

    // The heartbeat only gives the module time to appear. Its value is dropped, and the verdict
    // comes from reading the state again afterwards.
    if (!appConnected(m_display.get()))
        await(w.displayHeartBeat, t.heartBeatWait);
    if (!appConnected(m_display.get())) {
        // A state that is neither connected to the app nor disconnected is reported as bootloader
        // mode. The same rule serves the motor, the sensor and the energy sources.
        report(stateOf(m_display.get()) == ModuleState::DISCONNECTED ? E::DISPLAY_NOT_DETECTED
                                                                     : E::DISPLAY_IN_BOOTLOADER_MODE);
        return;
    }

    if (!appConnected(m_motor.get()))
        await(w.motorHeartBeat, t.heartBeatWait);
    if (!appConnected(m_motor.get()))
        report(stateOf(m_motor.get()) == ModuleState::DISCONNECTED ? E::MOTOR_NOT_DETECTED : E::MOTOR_IN_BOOTLOADER_MODE);

    // A missing motor does not end the checks, so battery errors are still found. The sensor is
    // skipped in that case, and only the motor error is reported for the pair.
    if (appConnected(m_motor.get())) {
        if (!appConnected(m_torqueSensor.get()))
            await(w.sensorHeartBeat, t.heartBeatWait);
        if (!appConnected(m_torqueSensor.get()))
            report(stateOf(m_torqueSensor.get()) == ModuleState::DISCONNECTED ? E::SENSOR_NOT_DETECTED
                                                                              : E::SENSOR_IN_BOOTLOADER_MODE);
    }

    // Either source is enough. When neither is there, the two waits follow one another and can
    // take twice heartBeatWait.
    const auto energyPresent = [&] { return appConnected(m_battery.get()) || appConnected(m_rangeExtender.get()); };
    if (!energyPresent()) {
        await(w.batteryHeartBeat, t.heartBeatWait);
        await(w.rangeExtenderHeartBeat, t.heartBeatWait);
    }
    if (!energyPresent()) {
        // One source in any state but disconnected is enough for the bootloader error: a battery
        // in bootloader mode without a range extender gives BATTERY_IN_BOOTLOADER_MODE, not
        // BATTERY_NOT_DETECTED.
        const bool present = stateOf(m_battery.get()) != ModuleState::DISCONNECTED
                             || stateOf(m_rangeExtender.get()) != ModuleState::DISCONNECTED;
        report(present ? E::BATTERY_IN_BOOTLOADER_MODE : E::BATTERY_NOT_DETECTED);
        return;
    }
    // Runs on every run: a connected energy source says nothing about its charge.
    checkCharge();
}

void QorTSCalibration::checkCharge()
{
    const Timings& t = m_settings.timings;
    WaitPoints& w = waits();
    bool charged = false;
    // With both sources connected only the battery is judged; a charged range extender does not
    // make up for a low battery.
    if (appConnected(m_battery.get())) {
        for (int i = 0; i < 3 && !charged; ++i) {
            await(w.batteryChargeHealth, t.chargeHealthWait);
            // A battery that never sent the record holds an empty one (0 %): a failed try.
            charged = QorTSCalibrationRules::stateOfChargePasses(m_battery->getBatteryChargeHealth().getBatterySoC());
        }
    } else {
        // The range extender keeps no record: only one that arrives counts.
        for (int i = 0; i < 3 && !charged; ++i) {
            const auto record = await(w.rangeExtenderChargeHealth, t.chargeHealthWait);
            charged = record && QorTSCalibrationRules::stateOfChargePasses(record->getBatterySoC());
        }
    }
    // A low charge does not skip the motor check below, so both can report this same error code.
    if (!charged)
        report(E::BATTERY_VOLTAGE_LOW);

    if (!appConnected(m_motor.get()))
        return;
    // Up to three tries, and the first good reading is enough. The reading comes from the motor's
    // stored status, so a wait that timed out still judges the last known value.
    for (int i = 0; i < 3; ++i) {
        await(w.motorStatus2, t.status2Wait);
        if (QorTSCalibrationRules::motorLowVoltagePasses(m_motor->getMotorStatus2().motorLowV()))
            return;
    }
    report(E::BATTERY_VOLTAGE_LOW);
}

void QorTSCalibration::calibrate()
{
    // Three failures start a new attempt from the top while attempts remain: unsteady cadence, a
    // motor that does not move and a crank that does not follow. The rest leave the loop at once,
    // including pedaling that never started and a failed calibration. The last attempt throws its
    // error instead of storing a repeat reason.
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        const bool last = attempt == Attempts;
        disableSupportMode();
        if (const auto error = instructManualPedaling())
            throw QorTSCalibrationError(*error);
        // No motor command has been sent in this attempt yet, so repeating from here needs no
        // stop.
        if (const auto error = verifyGoodCadence()) {
            if (last)
                throw QorTSCalibrationError(*error);
            m_repeatReason.store(RepeatReason::CADENCE_NOT_STEADY);
            continue;
        }
        if (const auto error = moveMotorInitially()) {
            if (last)
                throw QorTSCalibrationError(*error);
            m_repeatReason.store(RepeatReason::MOTOR_NOT_MOVING);
            // The motor is stopped before the technician is asked to let go of the crank.
            stopMotor();
            const bool yes = waitHandsOff();
            setState(State::RUNNING);
            // False stands for both a refusal and a wait that ran out; m_endReason tells them
            // apart. The error differs from the one used below, after the motor has moved.
            if (!yes)
                throw QorTSCalibrationError(E::EXIT_BY_USER);
            continue;
        }
        const bool yes = waitHandsOff();
        setState(State::RUNNING);
        if (!yes)
            throw QorTSCalibrationError(E::MANUAL_PEDALING_TIMED_OUT);
        if (const auto error = rampUpMotor()) {
            if (last)
                throw QorTSCalibrationError(*error);
            m_repeatReason.store(RepeatReason::CRANK_NOT_FOLLOWING);
            stopMotor();
            continue;
        }

        std::shared_ptr<helpers::qor_ms_ts_calibration::ZeroOffsetSensor> sensor;
        // An access function in the settings takes precedence over the real sensor. It may return
        // null, which ends the run like a missing sensor.
        if (m_settings.sensorAccess)
            sensor = m_settings.sensorAccess(m_torqueSensor);
        else if (m_torqueSensor)
            sensor = std::make_shared<TorqueSensorAccess>(m_torqueSensor);
        if (!sensor)
            throw QorTSCalibrationError(E::SENSOR_NOT_DETECTED);
        // The motor is still turning here, because rampUpMotor leaves it running when it succeeds.
        AVZCalibrator calibrator(sensor, m_settings.calibratorTimings);
        CalibrationLog result = calibrator.calibrateAVZ(ZeroOffsetAttempts, P2PLimit);
        {
            // Stored before the outcome is examined, so that the report of a failed or interrupted
            // calibration still contains the log.
            std::lock_guard lock(m_dataMutex);
            m_calibrationLog = result;
        }
        const auto outcome = QorTSCalibrationRules::outcomeOf(result.result);
        // Thrown as an interrupt so that the run is not counted as failed. The motor is then
        // stopped by goToIdle.
        if (outcome.interrupted)
            throw utility::InterruptedError();
        stopMotor();
        if (outcome.error)
            throw QorTSCalibrationError(*outcome.error);
        return;
    }
}

void QorTSCalibration::disableSupportMode()
{
    // The parameter is written three times without checking the result, with a pause between
    // writes but none after the last.
    for (int i = 0; i < 3; ++i) {
        if (m_motor)
            m_motor->writeParameter(quorra::motor::parameters::MotorParam::SupMode, {0});
        if (i < 2)
            pause(m_settings.timings.supportModePause);
    }
}

std::optional<E> QorTSCalibration::instructManualPedaling()
{
    const Timings& t = m_settings.timings;
    setState(State::WAITING_MANUAL_PEDALING);
    subscribeCadence();
    const auto started = Clock::now();
    bool passed = false;
    try {
        // The limit is tested only between sampling windows, so a window that began in time is
        // finished and can still pass.
        while (!passed && !elapsed(started, t.pedalingLimit + milliseconds(1))) {
            std::vector<double> cadences;
            // The motor must be connected at the start of the window and after every wait. One
            // dropout spoils the whole window, even if the motor comes back.
            bool motorReady = appConnected(m_motor.get());
            const auto windowStart = Clock::now();
            while (Clock::now() - windowStart <= t.samplingWindow) {
                if (const auto record = await(waits().cadence, t.cadenceWait))
                    cadences.push_back(record->getCadence());
                if (!appConnected(m_motor.get()))
                    motorReady = false;
            }
            // A window without a single sample proves nothing and is repeated. Going on would also
            // read through an end iterator and divide by zero.
            if (cadences.empty())
                continue;
            const auto [minIt, maxIt] = std::minmax_element(cadences.begin(), cadences.end());
            double sum = 0.0;
            for (double c : cadences)
                sum += c;
            const double mean = truncatedToTenth(sum / static_cast<double>(cadences.size()));
            printMessage(QStringLiteral("minCadence: ") + utility::TextForms::doubleText(*minIt)
                             + QStringLiteral("  maxCadence: ") + utility::TextForms::doubleText(*maxIt)
                             + QStringLiteral("  avgCadence: ") + utility::TextForms::doubleText(mean),
                         false, ALL_CHANNELS);
            // The slowest sample decides, so one dip fails the window however good the average is.
            // The truncated mean is only printed.
            passed = QorTSCalibrationRules::pedalingWindowPasses(*minIt, motorReady);
        }
    } catch (...) {
        // Any exception, including the one from a stop, must drop the subscription before it
        // travels on.
        unsubscribeCadence();
        throw;
    }
    unsubscribeCadence();
    return passed ? std::nullopt : std::optional<E>(E::MANUAL_PEDALING_TIMED_OUT);
}

std::optional<E> QorTSCalibration::verifyGoodCadence()
{
    const Timings& t = m_settings.timings;
    subscribeCadence();
    const auto started = Clock::now();
    auto goodSince = started;
    try {
        // goodSince marks the start of the current unbroken good stretch. If steadyFor were 5 s, a
        // bad sample at 3 s would move the earliest pass to 8 s. The second condition ends the
        // loop when the rider never settles.
        while (!elapsed(goodSince, t.steadyFor) && !elapsed(started, t.steadyLimit)) {
            const auto record = await(waits().cadence, t.steadyWait);
            // Silence counts as a bad sample: without a record within steadyWait the stretch
            // starts again.
            if (!record || !QorTSCalibrationRules::steadyCadence(record->getCadence()))
                goodSince = Clock::now();
        }
    } catch (...) {
        unsubscribeCadence();
        throw;
    }
    unsubscribeCadence();
    // The stretch is tested again because the loop may have ended on the overall limit; one
    // completed at that moment still passes.
    return elapsed(goodSince, t.steadyFor) ? std::nullopt : std::optional<E>(E::MANUAL_PEDALING_TIMED_OUT);
}

std::optional<E> QorTSCalibration::moveMotorInitially()
{
    const Timings& t = m_settings.timings;
    const auto started = Clock::now();
    command(100, 992);
    while (true) {
        // Tested before each wait, so a record awaited just before the limit can still count as
        // movement.
        if (elapsed(started, t.moveLimit))
            return E::MOTOR_NOT_MOVING;
        const auto record = await(waits().motorDriveStatus, t.moveWait);
        // A speed of 6 passes, 5 does not, and neither does a missing record.
        const bool moving = record && record->motorSpeed() >= 6;
        // The command is renewed after every wait, even when the motor already moves, so it enters
        // the hands-off wait with a fresh one.
        command(100, 992);
        if (moving)
            return std::nullopt;
    }
}

bool QorTSCalibration::waitHandsOff()
{
    const milliseconds limit = std::max(m_settings.timings.handsOffWait, milliseconds(1));
    // Stored before the state changes, because setState notifies listeners and they must find the
    // new deadline. It is a steady-clock tick count, comparable only with that clock and not with
    // the time of day.
    m_handsOffDeadline.store((Clock::now() + limit).time_since_epoch().count());
    setState(State::WAITING_HANDS_OFF);
    const auto answer = await(waits().handsOff, limit);
    // No answer at all (a stop ends the wait by throwing): the wait ran out, and the run ends
    // on it whichever attempt it was.
    if (!answer)
        m_endReason.store(EndReason::CONTINUE_NOT_PRESSED);
    return answer.value_or(false);
}

std::optional<E> QorTSCalibration::rampUpMotor()
{
    const Timings& t = m_settings.timings;
    WaitPoints& w = waits();
    subscribeCadence();
    double cadence = 0.0;
    try {
        // Gives the motor a chance to send a recent status. The ramp then starts from the stored
        // speed whether or not one arrived.
        await(w.motorDriveStatus, t.rampFreshWait);
        const std::int32_t currentSpeed = m_motor ? m_motor->getMotorDriveStatus().motorSpeed() : 0;
        const std::int32_t increment = QorTSCalibrationRules::rampIncrement(currentSpeed);
        std::int32_t speed = currentSpeed;
        // The first command keeps the present speed and changes only the torque, from 100 to 300;
        // the speed starts to rise with the next one.
        command(300, speed);
        pause(t.rampFirstPause);
        awaitStepSent();
        // The increment must be positive, or only an interrupt would end this loop. A motor
        // already at or above the target skips it.
        while (speed < QorTSCalibrationRules::TargetRpm) {
            // The last step is cut to fit: with 50 left to the target and an increment of 200, the
            // speed rises by 50.
            speed = std::min(speed + increment, QorTSCalibrationRules::TargetRpm);
            command(300, speed);
            pause(t.rampStepPause);
            awaitStepSent();
        }
        const auto settling = Clock::now();
        const auto inBand = [](const std::optional<quorra::motor::MotorDriveStatus>& r) {
            // Both ends belong to the band: 2470 and 2930 pass, 2469 and 2931 do not.
            return r && r->motorSpeed() >= 2470 && r->motorSpeed() <= 2930;
        };
        auto record = await(w.motorDriveStatus, t.settleWait);
        // Missing the band is not an error here. The wait ends at settleLimit, and
        // finalCadencePasses decides on the values read afterwards.
        while (!elapsed(settling, t.settleLimit) && !inBand(record))
            record = await(w.motorDriveStatus, t.settleWait);
        // Without a sample the cadence stays 0.0 and is judged as that.
        if (const auto last = await(w.cadence, t.finalCadenceWait))
            cadence = last->getCadence();
    } catch (...) {
        unsubscribeCadence();
        throw;
    }
    unsubscribeCadence();

    const std::int32_t rpm = m_motor ? m_motor->getMotorDriveStatus().motorSpeed() : 0;
    printMessage(QStringLiteral("Cadence: ") + utility::TextForms::doubleText(cadence) + QStringLiteral("  Motor rpm: ")
                     + QString::number(rpm),
                 false, ALL_CHANNELS);
    // False without a sensor; otherwise the sensor's raw firmware version must reach the constant.
    const bool sensorCurrent = m_torqueSensor
                               && static_cast<std::int64_t>(m_torqueSensor->getRawFWVersion())
                                      >= quorra::torquesensor::TorqueSensor::CADENCE_CHECK_NOT_NEEDED_VERSION;
    if (QorTSCalibrationRules::finalCadencePasses(cadence, rpm, sensorCurrent))
        return std::nullopt;
    // Stopped here because on the last attempt calibrate throws without stopping the motor itself.
    stopMotor();
    return E::CADENCE_LOWER_THAN_EXPECTED;
}

// ---- going idle ----------------------------------------------------------------------------------

void QorTSCalibration::goToIdle()
{
    // One copy of the list serves both outputs: the console gets all of it, while the report drops
    // the warnings.
    const std::vector<ProcessError> errors = getAllErrors();
    for (const ProcessError& error : errors) {
        const auto* own = dynamic_cast<const QorTSCalibrationError*>(&error);
        log(own ? own->toString() : error.toString(), LOG_LEVEL::ERROR);
    }
    // Several ways out of calibrate leave by an exception with the motor still commanded, so the
    // stop is sent on every ending, before the subscribers are removed.
    stopMotor();
    for (quorra::QuorraModule* module :
         {static_cast<quorra::QuorraModule*>(m_torqueSensor.get()), static_cast<quorra::QuorraModule*>(m_motor.get()),
          static_cast<quorra::QuorraModule*>(m_display.get()), static_cast<quorra::QuorraModule*>(m_battery.get()),
          static_cast<quorra::QuorraModule*>(m_rangeExtender.get())}) {
        if (module)
            module->removeAllSubscribers(this);
    }
    unsubscribeCadence();

    QString content;
    {
        // The report is filled and turned into text under one lock, so getReportJson cannot see it
        // half made. The upload then works on its own string outside the lock.
        std::lock_guard lock(m_dataMutex);
        m_report.setErrorList(errors);
        m_report.generate(m_calibrationLog);
        content = m_report.toJsonString();
    }
    ProcessReportUpload::Report report;
    // The name has the form process_272/<uuid>-<seconds>.json. The division turns milliseconds
    // into whole seconds, so 1500 gives 1, and the random id keeps two reports of the same second
    // apart.
    report.name = QStringLiteral("process_") + QString::number(272) + "/"
                  + QUuid::createUuid().toString(QUuid::WithoutBraces) + "-"
                  + QString::number(QDateTime::currentMSecsSinceEpoch() / 1000) + QStringLiteral(".json");
    report.content = std::move(content);
    ProcessReportUpload::start(std::move(report), m_settings.uploader, m_settings.runAsync);
    // Set last, so that a listener reacting to FINISHED finds the report already filled.
    setState(State::FINISHED);
}

} // namespace gantrel::core::process::qorcalibration
