#include "quorra/motor/Motor.h"

#include "connectivity/CANif.h"
#include "quorra/FirmwareType.h"
#include "quorra/VersionUtil.h"
#include "quorra/motor/MotorErrors1.h"
#include "quorra/motor/MotorErrors2.h"
#include "quorra/motor/fct/parameters/FCTMotorParam.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/motor/parameters/MotorParameters.h"
#include "utility/ThisThread.h"

#include <array>
#include <optional>

namespace gantrel::quorra::motor {

namespace {

using parameters::MotorParam;
using parameters::MotorParameter;
using qp = gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::Value;

std::int64_t motorVersion(const char *text)
{
    return static_cast<std::int64_t>(
        VersionUtil::constructVersion(ModuleType::MOTOR_G4, FirmwareType::APP, QString::fromLatin1(text)));
}

// Version "1.6" in the motor's packing: from it on the motor has the bootloader version and
// odometer parameters.
constexpr std::int64_t kVersion1_6 = 0x01068000;

template <typename T>
std::optional<T> valueAs(const Value &value)
{
    if (const T *v = std::get_if<T>(&value))
        return *v;
    return std::nullopt;
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

std::int64_t Motor::FW_VERSION_1_5()
{
    static const std::int64_t v = motorVersion("1.5");
    return v;
}

std::int64_t Motor::FW_VERSION_2_1_RC1()
{
    static const std::int64_t v = motorVersion("2.1-RC1");
    return v;
}

std::int64_t Motor::FW_VERSION_2_1()
{
    static const std::int64_t v = motorVersion("2.1");
    return v;
}

Motor::Motor(Key key)
    : QuorraModule(key, DeviceRole::MOTOR, MotorProperty::CONNECTIVITY(), MotorProperty::HEART_BEAT(),
                   MotorProperty::STATUS_1())
{
}

Motor::~Motor()
{
    // create()'s deleter has shut the base down (no interface, no hooks). The keys outlive the
    // motor: its own standing subscription goes with it. A running command's worker ends
    // before the members it uses go.
    removeAllSubscribers(this);
    utility::WorkerThread worker;
    {
        std::lock_guard lock(m_commandMutex);
        m_motorStopped = true;
        worker = std::move(m_commandWorker);
    }
    m_commandWake.notify_all();
    worker.requestStop();
    if (worker.joinable())
        worker.join();
}

// --- records --------------------------------------------------------------------------------

MotorStatus1 Motor::getMotorStatus1() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorStatus1;
}
MotorStatus2 Motor::getMotorStatus2() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorStatus2;
}
MotorStatus3 Motor::getMotorStatus3() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorStatus3;
}
MotorStatus4 Motor::getMotorStatus4() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorStatus4;
}
MotorDriveStatus Motor::getMotorDriveStatus() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorDriveStatus;
}
MotorSpeedSensor Motor::getMotorSpeedSensor() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorSpeedSensor;
}

std::optional<bool> Motor::getKickOverrunEnabled() const
{
    const int v = m_kickOverrunEnabled.load();
    return v < 0 ? std::nullopt : std::optional<bool>(v == 1);
}

std::optional<MotorFlashStatus> Motor::getMotorFlashStatus() const
{
    std::lock_guard lock(m_recordMutex);
    return m_motorFlashStatus;
}

// --- frames ---------------------------------------------------------------------------------

void Motor::handleQorCANMessage(const QorCANMessage &message)
{
    const auto payload = message.payload();
    // A stored record is kept first and then published; a short frame is dropped by decode.
    const auto keepAndPublish = [&](auto decoded, auto &field, auto &key) {
        if (!decoded) {
            debugWarning(QStringLiteral("Motor: dropped a short frame ") + QorCANMessage::toString(message.canId()));
            return;
        }
        {
            std::lock_guard lock(m_recordMutex);
            field = *decoded;
        }
        dispatchProperty(key, *decoded);
    };
    switch (message.canId()) {
    case CANID::MotorStatus1:
        keepAndPublish(MotorStatus1::decode(payload), m_motorStatus1, MotorProperty::STATUS_1());
        break;
    case CANID::MotorStatus2:
        keepAndPublish(MotorStatus2::decode(payload), m_motorStatus2, MotorProperty::STATUS_2());
        break;
    case CANID::MotorStatus3:
        keepAndPublish(MotorStatus3::decode(payload), m_motorStatus3, MotorProperty::STATUS_3());
        break;
    case CANID::MotorStatus4:
        keepAndPublish(MotorStatus4::decode(payload), m_motorStatus4, MotorProperty::STATUS_4());
        break;
    case CANID::MotorDriveStatus:
        keepAndPublish(MotorDriveStatus::decode(payload), m_motorDriveStatus, MotorProperty::DRIVE_STATUS());
        break;
    case CANID::MotorSpeedSensor:
        keepAndPublish(MotorSpeedSensor::decode(payload), m_motorSpeedSensor, MotorProperty::SPEED_SENSOR());
        break;
    case CANID::MotorRangeExtStatus:
        if (const auto record = MotorRangeExtStatus::decode(payload, static_cast<std::int64_t>(getRawFWVersion())))
            dispatchProperty(MotorProperty::RANGE_EXTENDER_STATUS(), *record);
        break;
    case CANID::MotorErrFlags1:
        dispatchProperty(MotorProperty::ERRORS1(), MotorErrors1(payload, isAppConnected() ? getType() : std::nullopt));
        break;
    case CANID::MotorErrFlags2:
        dispatchProperty(MotorProperty::ERRORS2(), MotorErrors2(payload, isAppConnected() ? getType() : std::nullopt));
        break;
    default:
        break; // the challenge is taken by the Quorra system's own listener
    }
}

// --- parameters -----------------------------------------------------------------------------

void Motor::handleParameters(quorra::parameters::Parameters &set)
{
    if (const auto v = valueAs<std::int32_t>(qp::getReadValue(set, &MotorParameter::GANTREL_VAR_1))) {
        m_gantrelVar1 = *v;
        m_kickOverrunState = calculateKickOverrunState();
        publishKickOverrunState();
    }
    if (const auto v = valueAs<std::int32_t>(qp::getReadValue(set, &MotorParameter::GANTREL_VAR_2)))
        m_gantrelVar2 = *v;
    if (const auto v = valueAs<bool>(qp::getReadValue(set, &MotorParameter::ENABLE_OVERRUN)))
        m_kickOverrunEnabled = *v ? 1 : 0;
    if (const auto v = valueAs<QString>(qp::getReadValue(set, &MotorParameter::SERIAL_NUMBER)))
        setSerialNumber(*v);

    const auto wheel = valueAs<std::int32_t>(qp::getReadValue(set, &MotorParameter::WHEEL_CIRCUMFERENCE));
    const auto wheelOEM = valueAs<std::int32_t>(qp::getReadValue(set, &MotorParameter::WHEEL_CIRCUMFERENCE_OEM));
    const auto speed = valueAs<double>(qp::getReadValue(set, &MotorParameter::BIKE_MAX_SPEED));
    const auto speedOEM = valueAs<double>(qp::getReadValue(set, &MotorParameter::BIKE_MAX_SPEED_OEM));
    const auto oemSerial = valueAs<std::int64_t>(qp::getReadValue(set, &MotorParameter::OEM_SERIAL_NUMBER));
    const auto serial = getSerialNumber();
    const auto var1 = getGantrelVar1();
    const auto var2 = getGantrelVar2();
    if (wheel && wheelOEM && speed && speedOEM && oemSerial && serial && var1 && var2) {
        MotorFlashStatus status(static_cast<std::int64_t>(getRawFWVersion()), serial,
                                (*var1 & GantrelFlags::mask(GantrelFlag::FLASH_REPORTED)) != 0,
                                FlashStates::ofWord(*var2), *wheel, *wheelOEM, *oemSerial, *speed, *speedOEM);
        {
            std::lock_guard lock(m_recordMutex);
            m_motorFlashStatus = status;
        }
        dispatchProperty(MotorProperty::FLASH_STATUS(), status);
    }
    dispatchProperty(MotorProperty::PARAMETERS(), set);
}

bool Motor::readProductionData()
{
    const auto fw = static_cast<std::int64_t>(getRawFWVersion());
    gantrel::quorra::parameters::Reader reader;
    reader.add({&MotorParameter::SERIAL_NUMBER, &MotorParameter::PRODUCTION_DATE, &MotorParameter::PRODUCTION_FACILITY,
                &MotorParameter::HARDWARE_VERSION, &MotorParameter::ENABLE_IOT, &MotorParameter::ENABLE_GEAR_SENSOR,
                &MotorParameter::GANTREL_VAR_1, &MotorParameter::GANTREL_VAR_2, &MotorParameter::OEM_SERIAL_NUMBER,
                &MotorParameter::WHEEL_CIRCUMFERENCE, &MotorParameter::WHEEL_CIRCUMFERENCE_OEM,
                &MotorParameter::BIKE_MAX_SPEED, &MotorParameter::BIKE_MAX_SPEED_OEM});
    if (fw >= kVersion1_6)
        reader.add({&MotorParameter::BL_FW_VERSION, &MotorParameter::ODOMETER});
    if (fw >= parameters::MotorParameters::MIN_OVERRUN_ENABLED_VERSION)
        reader.add(MotorParameter::ENABLE_OVERRUN);
    qp set(std::move(reader));
    return readParameters(set);
}

void Motor::readEssentialParameters()
{
    // Already on a background task of the module: read here.
    readProductionData();
}

bool Motor::writeParameters(const quorra::parameters::Parameters &set)
{
    const bool ok = QuorraModule::writeParameters(set);
    const auto *writer = set.getWriter();
    if (writer && writer->contains(MotorParameter::ENABLE_OVERRUN)
        && m_kickOverrunState.load() != KickOverrunState::MANUALLY_SELECTED)
        runTask([this] { writeGantrelFlag(GantrelFlag::KICK_OVERRUN_SET, true); });
    return ok;
}

// --- state ----------------------------------------------------------------------------------

void Motor::handleStateChange(ModuleState, ModuleState newState)
{
    if (newState == ModuleState::APP_CONNECTED) {
        m_gantrelVar1 = kAbsent;
        m_gantrelVar2 = kAbsent;
        m_kickOverrunEnabled = -1;
        m_kickOverrunState = KickOverrunState::NA;
        std::lock_guard lock(m_recordMutex);
        m_motorFlashStatus.reset();
        return;
    }
    {
        std::lock_guard lock(m_commandMutex);
        m_motorStopped = true;
    }
    m_commandWake.notify_all();
}

// --- restart and keep-alive -----------------------------------------------------------------

void Motor::restart(bool toBootloader)
{
    using fct::parameters::FCTMotorParam;
    if (getState() == ModuleState::TEST_CONNECTED) {
        executeFCTParameter(toBootloader ? FCTMotorParam::Go2BL : FCTMotorParam::Rst, {0});
        return;
    }
    if (isBootloaderMode()) {
        restartBootloader();
        return;
    }
    executeParameter(toBootloader ? MotorParam::Go2BL : MotorParam::Rst, {0});
}

bool Motor::setBikeAlive()
{
    if (!isAppConnected())
        return false;
    return executeParameter(MotorParam::SetBikeState, {1});
}

// --- commanded run --------------------------------------------------------------------------

bool Motor::commandMotor(bool enable, std::int32_t torque, std::int32_t rpm, std::chrono::milliseconds duration,
                         bool presetRpm)
{
    if (enable && !isAppConnected()) {
        debugWarning(QStringLiteral("Motor: no commanded run outside application mode"));
        return false;
    }
    // The preset is encoded before anything is sent: a value its field cannot hold refuses the
    // whole command instead of escaping the call.
    std::optional<qp> preset;
    try {
        gantrel::quorra::parameters::Writer writer;
        writer.add(MotorParameter::FIELD_WEAKENING_RPM_COMMAND_MODE, Value{presetRpm ? rpm : std::int32_t{0}});
        preset.emplace(std::move(writer));
    } catch (const std::exception &e) {
        debugWarning(
            QStringLiteral("Motor: commanded run refused, preset does not fit: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        writeParameters(*preset);
        utility::ThisThread::sleepFor(m_commandTimings.presetPause);
    }
    m_motorTestTorque = torque;
    m_motorTestRpm = rpm;
    m_valuesGiven.fetch_add(1);
    m_motorStopTime = nowMs() + duration.count();

    std::unique_lock lock(m_commandMutex);
    if (m_motorTestActive.load() == enable)
        return true; // a running command goes on with the new values and end time
    if (!enable) {
        m_motorStopped = true;
        lock.unlock();
        m_commandWake.notify_all();
        return true;
    }
    m_motorTestActive = true;
    m_workerStarted = false;
    // The previous worker has cleared its flag and left the monitor: joining it is quick.
    m_commandWorker = utility::WorkerThread("motor-command", [this] { runCommand(); });
    const bool started = m_commandWake.wait_for(lock, utility::ThisThread::stopToken(), m_commandTimings.startWait,
                                                [this] { return m_workerStarted; });
    if (!started) {
        // Interrupted or no start signal: the worker, when it runs at all, ends at once.
        m_motorStopped = true;
        m_workerStarted = true; // keeps a late worker from clearing the stop request
        lock.unlock();
        m_commandWake.notify_all();
        return false;
    }
    return true;
}

void Motor::stopCommand()
{
    {
        std::lock_guard lock(m_commandMutex);
        if (!m_motorTestActive.load())
            return;
        m_motorStopped = true;
    }
    m_commandWake.notify_all();
}

bool Motor::awaitValuesSent(std::chrono::milliseconds timeout)
{
    const std::uint64_t given = m_valuesGiven.load();
    std::unique_lock lock(m_commandMutex);
    m_commandWake.wait_for(lock, utility::ThisThread::stopToken(), timeout,
                           [this, given] { return !m_motorTestActive.load() || m_valuesSent >= given; });
    return m_motorTestActive.load() ? m_valuesSent >= given : true;
}

bool Motor::waitCommand(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_commandMutex);
    m_commandWake.wait_for(lock, utility::ThisThread::stopToken(), timeout, [this] { return m_motorStopped.load(); });
    return !utility::ThisThread::isInterrupted();
}

void Motor::sendControl(std::uint16_t counter, bool run)
{
    const std::array<std::uint8_t, 4> payload{static_cast<std::uint8_t>(counter & 0xFF),
                                              static_cast<std::uint8_t>(counter >> 8),
                                              static_cast<std::uint8_t>(run ? 1 : 0), 0};
    sendQorCanMessage(QorCANMessage(CANID::MotorTestCtrl_auth, std::span<const std::uint8_t>(payload)));
}

void Motor::sendValues()
{
    const auto rpm = static_cast<std::uint16_t>(static_cast<std::int16_t>(m_motorTestRpm.load()));
    const auto torque = static_cast<std::uint16_t>(static_cast<std::int16_t>(m_motorTestTorque.load()));
    const std::array<std::uint8_t, 4> payload{static_cast<std::uint8_t>(rpm & 0xFF), static_cast<std::uint8_t>(rpm >> 8),
                                              static_cast<std::uint8_t>(torque & 0xFF),
                                              static_cast<std::uint8_t>(torque >> 8)};
    sendQorCanMessage(QorCANMessage(CANID::MotorTestVal_auth, std::span<const std::uint8_t>(payload)));
}

void Motor::runCommand()
{
    {
        std::lock_guard lock(m_commandMutex);
        if (!m_workerStarted) { // a start that gave up keeps its stop request
            m_motorStopped = false;
            m_workerStarted = true;
        }
    }
    m_commandWake.notify_all();

    std::uint16_t counter = 0;
    // Every end of the run leaves the motor with explicit stop frames while the interface can
    // still send, and clears both flags, whatever ended it.
    struct End
    {
        Motor &motor;
        const std::uint16_t &counter;
        ~End()
        {
            const auto canIf = motor.getCaNif();
            if (canIf && canIf->isConnected()) {
                for (int i = 0; i < 3; ++i) {
                    if (i > 0)
                        std::this_thread::sleep_for(motor.m_commandTimings.stopPause);
                    motor.sendControl(counter, false);
                }
            }
            {
                std::lock_guard lock(motor.m_commandMutex);
                motor.m_motorTestActive = false;
                motor.m_motorStopped = true;
            }
            motor.m_commandWake.notify_all();
        }
    } end{*this, counter};

    for (;;) {
        if (m_motorStopped.load())
            return;
        const auto canIf = getCaNif();
        if (!canIf || !canIf->isConnected())
            return;
        if (nowMs() >= m_motorStopTime.load())
            return;
        // Read before the values: a count taken after them could claim values not yet sent.
        const std::uint64_t given = m_valuesGiven.load();
        sendControl(counter, true);
        sendValues();
        {
            std::lock_guard lock(m_commandMutex);
            m_valuesSent = given;
        }
        m_commandWake.notify_all();
        counter = static_cast<std::uint16_t>(counter + 1);
        if (!waitCommand(m_commandTimings.cycle))
            return;
    }
}

// --- flash state and flag word --------------------------------------------------------------

KickOverrunState Motor::calculateKickOverrunState() const
{
    const auto var1 = getGantrelVar1();
    if (!var1)
        return KickOverrunState::NA;
    return (*var1 & 0xFFFF & GantrelFlags::mask(GantrelFlag::KICK_OVERRUN_SET)) != 0 ? KickOverrunState::MANUALLY_SELECTED
                                                                                     : KickOverrunState::INTACT;
}

void Motor::publishKickOverrunState()
{
    dispatchProperty(MotorProperty::KICK_OVERRUN_STATUS(), m_kickOverrunState.load());
}

FlashState Motor::getFlashState() const
{
    const auto var2 = getGantrelVar2();
    return var2 ? FlashStates::ofWord(*var2) : FlashState::NA;
}

std::optional<std::int32_t> Motor::readWord(const quorra::parameters::ReadableParameter &parameter)
{
    gantrel::quorra::parameters::Reader reader;
    reader.add(parameter);
    qp set(std::move(reader));
    if (!readParameters(set))
        return std::nullopt;
    return valueAs<std::int32_t>(qp::getReadValue(set, &parameter));
}

bool Motor::writeFlashState(FlashState state)
{
    std::lock_guard flagLock(m_flagWordMutex);
    if (!getGantrelVar2()) {
        const auto read = readWord(MotorParameter::GANTREL_VAR_2);
        if (!read)
            return false;
        m_gantrelVar2 = *read;
    }
    const std::int32_t word = (*getGantrelVar2() & 0xF0) | (code(state) & 0x0F);
    gantrel::quorra::parameters::Writer writer;
    writer.add(MotorParameter::GANTREL_VAR_2, Value{word});
    const qp written(std::move(writer));
    writeParameters(written);
    qp readBack = qp::toReadBack(written);
    if (!readParameters(readBack))
        return false;
    return valueAs<std::int32_t>(qp::getReadValue(readBack, &MotorParameter::GANTREL_VAR_2)) == word;
}

void Motor::writeGantrelFlag(GantrelFlag flag, bool set)
{
    std::lock_guard flagLock(m_flagWordMutex);
    if (!getGantrelVar1()) {
        bool read = false;
        for (int attempt = 0; attempt < 3 && !read; ++attempt) {
            gantrel::quorra::parameters::Reader reader;
            reader.add(MotorParameter::GANTREL_VAR_1);
            qp batch(std::move(reader));
            if (!readParameters(batch))
                continue;
            read = true;
            const auto v = valueAs<std::int32_t>(qp::getReadValue(batch, &MotorParameter::GANTREL_VAR_1));
            if (!v)
                return;
            m_gantrelVar1 = *v;
        }
        if (!read)
            return;
    }
    std::int32_t word = 0;
    for (GantrelFlag f : GantrelFlags::of(*getGantrelVar1()))
        if (f != flag)
            word |= GantrelFlags::mask(f);
    if (set)
        word |= GantrelFlags::mask(flag);

    bool confirmed = false;
    for (int attempt = 0; attempt < 3 && !confirmed; ++attempt) {
        writeParameter(MotorParam::GantrelVar1, {word});
        const auto back = readWord(MotorParameter::GANTREL_VAR_1);
        if (back && *back == word) {
            m_gantrelVar1 = word;
            confirmed = true;
        } else {
            m_gantrelVar1 = kAbsent;
        }
    }
    m_kickOverrunState = calculateKickOverrunState();
    publishKickOverrunState();
}

} // namespace gantrel::quorra::motor
