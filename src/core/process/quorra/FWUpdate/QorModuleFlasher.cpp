#include "core/process/quorra/FWUpdate/QorModuleFlasher.h"

#include "core/process/FWUpdate/FWUpdaterSupport.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/motor/parameters/MotorParameters.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/parameters/Reader.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/ProgressNotifier.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

namespace gantrel::core::process::FWUpdate {

namespace {

using quorra::DeviceRole;
using E = QorFWUpdateError::E;
using Bundle = QorFWUpdater::Bundle;
using FWUpdateResult = QorFWUpdater::FWUpdateResult;
using State = QorFWUpdater::State;

} // namespace

QorModuleFlasher::QorModuleFlasher(QorFWUpdater& updater) : m_updater(updater) {}

QByteArray QorModuleFlasher::imageOf(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry)
{
    return entry && entry->getImage() ? *entry->getImage() : QByteArray();
}

bool QorModuleFlasher::hasStatus(const quorra::QuorraModule& module, quorra::DeviceStatus status)
{
    return module.getDeviceStatus() == status;
}

// ---- progress relays ---------------------------------------------------------------------------

// A module's progress as one value from 0 to 1 over every image the run writes to it. A relay of
// an image that may be followed by another of the same module reports the end only when it is
// the last one.
class QorModuleFlasher::ProgressRelay : public utility::ProgressNotifier
{
public:
    ProgressRelay(QorFWUpdater& updater, DeviceRole role, double offset, double weight,
                  std::optional<bool> lastImage = std::nullopt)
        : m_updater(updater), m_role(role), m_offset(offset), m_weight(weight), m_lastImage(lastImage)
    {
    }

    void updateProgress(double fraction) override
    {
        if (auto caller = m_updater.getCaller())
            // A client's fraction beyond 1 would run into the next image's share.
            caller->handleDeviceProgress(m_role, std::min(m_offset + std::clamp(fraction, 0.0, 1.0) * m_weight, 1.0));
    }
    void updateFinished(bool success) override
    {
        if (m_lastImage && !*m_lastImage)
            return;
        auto caller = m_updater.getCaller();
        if (!caller)
            return;
        if (success)
            caller->handleDeviceProgress(m_role, 1.0);
        caller->handleDeviceResult(m_role, success);
    }

private:
    QorFWUpdater& m_updater;
    const DeviceRole m_role;
    const double m_offset;
    const double m_weight;
    const std::optional<bool> m_lastImage;
};

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

double sizeOf(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry)
{
    return static_cast<double>(QorModuleFlasher::imageOf(entry).size());
}

std::int64_t versionOf(const quorra::QuorraModule& module)
{
    return static_cast<std::int64_t>(module.getRawFWVersion());
}

// What differs between the battery, the range extender and the torque sensor.
struct CanModuleRow
{
    DeviceRole role;
    E notDetected;
    E noFirmware;
    E updaterNeeded;
    E corruptedBootloader;
    E notActivated;
    E appFailed;
    QorFWUpdater::State writing;
    int detectionWaits;
};

constexpr std::array<CanModuleRow, 3> kCanModules{{
    {DeviceRole::BATTERY, E::BATTERY_NOT_DETECTED, E::BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE,
     E::BATTERY_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_BATTERY_BOOTLOADER,
     E::BATTERY_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_BATTERY_APP_FAILED,
     QorFWUpdater::State::FLASHING_BATTERY_FIRMWARE, 4},
    {DeviceRole::RANGE_EXTENDER, E::RE_NOT_DETECTED, E::BUNDLE_HAS_NO_FW_FOR_RE_TYPE,
     E::RE_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_RE_BOOTLOADER,
     E::RE_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_RE_APP_FAILED, QorFWUpdater::State::FLASHING_RE_FIRMWARE, 5},
    {DeviceRole::TS, E::TS_NOT_DETECTED, E::BUNDLE_HAS_NO_FW_FOR_TS_TYPE,
     E::TS_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_TS_BOOTLOADER,
     E::TS_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_TS_APP_FAILED, QorFWUpdater::State::FLASHING_TS_FIRMWARE, 5},
}};

const CanModuleRow& canModuleRow(DeviceRole role)
{
    for (const CanModuleRow& row : kCanModules)
        if (row.role == role)
            return row;
    throw std::logic_error("Not a CAN-flashed module role");
}

std::optional<QorFlashPlan::Image> planImage(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry)
{
    if (!entry)
        return std::nullopt;
    return QorFlashPlan::Image{entry->getVersion(), sizeOf(entry)};
}

// Takes the plan's steps in order until one ends the module step (`take` returns false); after a
// READ_BOOTLOADER step the rest is chosen again with the version it read into the input.
template <typename Take>
void followPlan(QorFlashPlan::Input in, Take take)
{
    std::vector<QorFlashPlan::Step> plan = QorFlashPlan::steps(in);
    for (std::size_t next = 0; next < plan.size();) {
        const QorFlashPlan::Step step = plan[next++];
        if (!take(step, in))
            return;
        if (step.kind == QorFlashPlan::Kind::READ_BOOTLOADER) {
            in.bootloaderRead = true;
            plan = QorFlashPlan::steps(in);
            next = 0;
        }
    }
}

} // namespace

QorFlashPlan::Input QorModuleFlasher::planInput(DeviceRole role, const quorra::FirmwareBundle::ModuleFirmware* firmware,
                                                const quorra::QuorraModule& module) const
{
    QorFlashPlan::Input in;
    in.role = role;
    in.automatic = m_updater.m_automatic.load();
    in.askBeforeBootloaderWrite = m_updater.m_askBeforeBootloaderWrite.load();
    in.confirmationAsked = m_updater.m_confirmationAsked.load();
    in.hasFirmware = firmware != nullptr;
    if (firmware) {
        in.updater = planImage(firmware->getBlUpdaterEntry());
        in.bootloader = planImage(firmware->getBlEntry());
        in.app = planImage(firmware->getAppEntry());
    }
    in.appConnected = module.isAppConnected();
    in.firmwareVersion = versionOf(module);
    in.inUpdater = hasStatus(module, quorra::DeviceStatus::BL_UPDATER);
    return in;
}

bool QorModuleFlasher::handlePreDowngrade()
{
    m_updater.setState(State::PERFORMING_PRE_DOWNGRADE_ACTIONS);
    const auto refuse = [this] {
        m_updater.reportUniqueError(E::PRE_DOWNGRADE_ACTIONS_FAILED);
        return false;
    };
    if (!m_updater.m_motor)
        return refuse();
    quorra::motor::Motor& motor = *m_updater.m_motor;
    if (versionOf(motor) < quorra::motor::Motor::FW_VERSION_2_1_RC1()) {
        if (!m_updater.catchBootloader(motor, m_updater.m_motorHeartBeat, 0))
            return refuse();
        m_updater.setState(State::PERFORMING_PRE_DOWNGRADE_ACTIONS);
        QByteArray fix;
        try {
            fix = quorra::FirmwareBundle::getFlashEraseFixFirmware(motor.getType().value_or(quorra::ModuleType::NA));
        } catch (const std::exception& e) {
            m_updater.log(QStringLiteral("No flash-erase fix image: ") + FWUpdaterSupport::what(e), LOG_LEVEL::ERROR);
        }
        if (fix.isEmpty() || !motor.flashFirmware(bytesOf(fix), nullptr))
            return refuse();
        if (!m_updater.awaitApplication(motor, m_updater.m_motorHeartBeat, 3))
            return refuse();
    }
    // The configuration flash is deleted only after a backup that answered every request, so
    // that nothing of the motor's settings is lost.
    quorra::parameters::Reader reader;
    const std::int64_t firmware = versionOf(motor);
    for (const auto& entry : quorra::motor::parameters::MotorParameter::entries()) {
        const auto* readable = dynamic_cast<const quorra::parameters::ReadableParameter*>(entry.parameter);
        if (readable && quorra::motor::parameters::MotorParameters::existsOn(*entry.parameter, firmware))
            reader.add(*readable);
    }
    quorra::parameters::Parameters stored(std::move(reader));
    if (!motor.readParameters(stored))
        return refuse();
    const quorra::parameters::Parameters writeBack = quorra::parameters::Parameters::toWriteBack(stored);
    if (!writeBack.getWriter() || writeBack.getWriter()->empty())
        return refuse();
    m_updater.m_writeBack = *writeBack.getWriter();
    if (motor.isCommandRunning())
        motor.commandMotor(false, 0, 0, std::chrono::milliseconds(0), false);
    m_updater.pause(m_updater.m_settings.timings.commandStopPause);
    motor.executeParameter(quorra::motor::parameters::MotorParam::DeleteConfigFLASH, {1});
    m_updater.m_configDeleted.store(true);
    m_updater.pause(m_updater.m_settings.timings.deleteConfigPause);
    motor.restart(false);
    if (m_updater.awaitApplication(motor, m_updater.m_motorHeartBeat, 3))
        return true;
    return refuse();
}

void QorModuleFlasher::handlePostDowngrade()
{
    // One restore per deletion, whatever becomes of it.
    m_updater.m_configDeleted.store(false);
    m_updater.setState(State::PERFORMING_POST_DOWNGRADE_ACTIONS);
    if (!m_updater.m_writeBack || !m_updater.m_motor) {
        m_updater.reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
        return;
    }
    quorra::motor::Motor& motor = *m_updater.m_motor;
    if (!motor.isAppConnected() && !m_updater.awaitApplication(motor, m_updater.m_motorHeartBeat, 2)) {
        m_updater.reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
        return;
    }
    const quorra::parameters::Parameters set(*m_updater.m_writeBack);
    motor.writeParameters(set);
    m_updater.pause(m_updater.m_settings.timings.writeBackPause);
    motor.writeParameters(set);
    m_updater.pause(m_updater.m_settings.timings.writeBackPause);
    motor.restart(false);
    if (!m_updater.awaitApplication(motor, m_updater.m_motorHeartBeat, 3))
        m_updater.reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
}

bool QorModuleFlasher::confirmBootloaderWrite()
{
    m_updater.m_confirmationAsked.store(true);
    m_updater.m_bootloaderWriteConfirmation.arm(); // an answer given right after the question is kept
    m_updater.setState(State::WAITING_FLASH_BL_CONFIRMATION);
    const auto answer =
        m_updater.m_bootloaderWriteConfirmation.awaitResultInterruptible(m_updater.m_settings.timings.confirmationWait);
    m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
    if (!answer.value_or(false))
        return false;
    m_updater.checkBatteryHealth();
    if (m_updater.m_stopRequest.load())
        return false;
    m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
    return true;
}

bool QorModuleFlasher::awaitMotorUpdater()
{
    quorra::motor::Motor& motor = *m_updater.m_motor;
    // Wait; restart, wait; wait; restart, wait, wait.
    struct Wait
    {
        bool restartFirst;
        bool readAfter;
    };
    constexpr std::array<Wait, 5> sequence{{{false, true}, {true, true}, {false, true}, {true, false}, {false, true}}};
    bool running = hasStatus(motor, quorra::DeviceStatus::BL_UPDATER);
    for (const Wait& w : sequence) {
        if (running)
            break;
        if (w.restartFirst)
            motor.restart(false);
        m_updater.awaitNext(m_updater.m_motorHeartBeat, m_updater.m_settings.timings.heartBeatWait);
        if (w.readAfter)
            running = hasStatus(motor, quorra::DeviceStatus::BL_UPDATER);
    }
    return running;
}

void QorModuleFlasher::flashMotorSteps()
{
    using quorra::DeviceStatus;
    using Kind = QorFlashPlan::Kind;
    constexpr DeviceRole R = DeviceRole::MOTOR;
    if (m_updater.refuseEmptyImage(R))
        return;
    const bool automatic = m_updater.m_automatic.load();
    const auto wait = m_updater.m_settings.timings.heartBeatWait;
    auto& latch = m_updater.m_motorHeartBeat;
    if (m_updater.m_motor && !m_updater.m_motor->isAppConnected()) {
        m_updater.awaitNext(latch, wait);
        if (!m_updater.m_motor->isAppConnected())
            m_updater.awaitNext(latch, wait);
    }
    if (!m_updater.m_motor || !m_updater.m_motor->isConnected()) {
        if (automatic)
            return;
        m_updater.fail(R, E::MOTOR_NOT_DETECTED, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::motor::Motor& motor = *m_updater.m_motor;
    const std::optional<std::int64_t> startVersion =
        motor.isAppConnected() ? std::optional<std::int64_t>(versionOf(motor)) : std::nullopt;

    if (!automatic && m_updater.m_downgrade.load() && motor.isAppConnected())
        handlePreDowngrade();

    const Bundle bundle = m_updater.getUpdateBundle();
    const auto type = motor.getType();
    const quorra::FirmwareBundle::ModuleFirmware* firmware = bundle && type ? bundle->getModuleFirmware(*type) : nullptr;
    QorFlashPlan::Input in = planInput(R, firmware, motor);
    in.canBeUpdated = automatic && bundle && motor.canBeUpdatedWith(*bundle);

    // The version the application is written over: the one before a downgrade's deletion, else
    // the running one, else the one seen before the motor went into its bootloader.
    const auto runningApp = [&](std::optional<std::int64_t> otherwise) {
        return m_updater.m_downgrade.load() && startVersion ? startVersion
               : motor.isAppConnected()                     ? std::optional<std::int64_t>(versionOf(motor))
                                                            : otherwise;
    };
    bool bootloaderRead = false;
    std::optional<std::int64_t> bootloaderFrom;
    std::optional<std::int64_t> appFromEarlier;
    std::optional<std::int64_t> appFrom;
    // The technician said no or stopped: the motor goes back to its application.
    const auto stoppedByUser = [this, &motor] {
        motor.restart(false);
        m_updater.fail(R, E::EXIT_BY_USER, FWUpdateResult::STOPPED);
    };
    const auto caught = [&] {
        if (m_updater.catchBootloader(motor, latch, 0))
            return true;
        m_updater.fail(R, E::MOTOR_BOOTLOADER_NOT_ACTIVATED, FWUpdateResult::STOPPED);
        return false;
    };
    const auto awaitUpdater = [&](int waits) {
        bool running = false;
        for (int i = 0; i < waits && !running; ++i) {
            m_updater.awaitNext(latch, wait);
            running = hasStatus(motor, DeviceStatus::BL_UPDATER);
        }
        if (!running)
            m_updater.fail(R, E::MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER);
        return running;
    };

    followPlan(in, [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE:
            return false;
        case Kind::REFUSE_NO_FIRMWARE:
            m_updater.fail(R, E::BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE, FWUpdateResult::SKIPPED);
            return false;
        case Kind::SKIP:
            m_updater.setResult(R, FWUpdateResult::SKIPPED);
            return true;
        case Kind::START_UPDATER:
            motor.restart(false);
            return awaitUpdater(3);
        case Kind::TEST_BOOTLOADER:
            if (!motor.testBootloader()) {
                m_updater.fail(R, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_MOTOR_BOOTLOADER);
                return false;
            }
            motor.restart(true);
            m_updater.awaitNext(latch, wait);
            return true;
        case Kind::READ_BOOTLOADER:
            appFromEarlier = runningApp(std::nullopt);
            bootloaderRead = true;
            if (!caught())
                return false;
            bootloaderFrom = versionOf(motor);
            input.bootloaderVersion = bootloaderFrom;
            return true;
        case Kind::ONGOING:
            if (!bootloaderRead)
                appFromEarlier = runningApp(std::nullopt);
            appFrom = appFromEarlier;
            m_updater.setResult(R, FWUpdateResult::ONGOING);
            return true;
        case Kind::CONFIRM:
            if (confirmBootloaderWrite())
                return true;
            stoppedByUser();
            return false;
        case Kind::WRITE_UPDATER: {
            if (!caught())
                return false;
            m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
            utility::OutputConsole::toStandardOutput(QStringLiteral("flashing updater"));
            ProgressRelay relay(m_updater, R, step.offset, step.weight, step.last);
            const QByteArray image = imageOf(firmware->getBlUpdaterEntry());
            if (!motor.flashFirmware(bytesOf(image), &relay, false, {})) {
                m_updater.fail(R, E::FLASHING_MOTOR_BL_UPDATER_FAILED);
                return false;
            }
            m_updater.awaitNext(latch, wait);
            return true;
        }
        case Kind::WRITE_BOOTLOADER: {
            if (!awaitMotorUpdater()) {
                m_updater.fail(R, E::MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER);
                return false;
            }
            m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
            utility::OutputConsole::toStandardOutput(QStringLiteral("flashing bootloader"));
            ProgressRelay relay(m_updater, R, step.offset, step.weight, step.last);
            quorra::Bootloader::Confirmation commit;
            if (step.commitCheck) {
                commit = [this, &stoppedByUser] {
                    m_updater.checkBatteryHealth();
                    if (!m_updater.m_stopRequest.load())
                        return true;
                    stoppedByUser();
                    return false;
                };
            }
            const auto& bl = firmware->getBlEntry();
            const QByteArray image = imageOf(bl);
            const bool ok = motor.flashFirmware(bytesOf(image), &relay, true, commit);
            m_updater.addUpdateLog(*bl, bootloaderFrom, ok);
            if (!ok)
                m_updater.fail(R, E::FLASHING_MOTOR_BOOTLOADER_FAILED);
            return ok;
        }
        case Kind::WRITE_APP: {
            appFrom = runningApp(appFromEarlier);
            if (!caught())
                return false;
            m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
            ProgressRelay relay(m_updater, R, step.offset, step.weight, step.last);
            const auto& app = firmware->getAppEntry();
            const QByteArray image = imageOf(app);
            // A write that failed and an application that did not come back fail alike.
            if (!motor.flashFirmware(bytesOf(image), &relay, false, {}) || !m_updater.awaitApplication(motor, latch, 4)) {
                m_updater.addUpdateLog(*app, appFrom, false);
                m_updater.fail(R, E::FLASHING_MOTOR_APP_FAILED);
                return false;
            }
            m_updater.addUpdateLog(*app, appFrom, true);
            followUpTorqueSensor();
            return true;
        }
        case Kind::PASS: {
            m_updater.setResult(R, FWUpdateResult::PASSED);
            if (m_updater.m_configDeleted.load()) {
                handlePostDowngrade();
                m_updater.setState(State::FLASHING_MOTOR_FIRMWARE);
            }
            const auto& app = firmware->getAppEntry();
            if (app && motor.isAppConnected()
                && quorra::motor::parameters::MotorParameters::needsOverrunReset(appFrom, app->getVersion()))
                motor.writeParameter(quorra::motor::parameters::MotorParam::EnableOverrun, {0});
            return true;
        }
        default:
            return false; // not in a motor's plans
        }
    });
}

void QorModuleFlasher::followUpTorqueSensor()
{
    if (!m_updater.m_torqueSensor || !m_updater.m_motor)
        return;
    quorra::torquesensor::TorqueSensor& sensor = *m_updater.m_torqueSensor;
    const auto wait = m_updater.m_settings.timings.heartBeatWait;
    if (!sensor.isAppConnected()) {
        m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
        if (!sensor.isAppConnected())
            m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
    }
    const auto motorType = m_updater.m_motor->getType().value_or(quorra::ModuleType::MOTOR_G4);
    const auto v22 = static_cast<std::int64_t>(
        quorra::VersionUtil::constructVersion(motorType, quorra::FirmwareType::APP, QStringLiteral("2.2")));
    if (!sensor.isAppConnected() || sensor.getType() != quorra::ModuleType::TORQUE_SENSOR
        || versionOf(*m_updater.m_motor) <= v22)
        return;
    using BTC = quorra::torquesensor::TorqueSensor::BTCStatus;
    for (int i = 0; i < 2 && sensor.isAppConnected() && sensor.getBtcStatus() == BTC::NA; ++i)
        m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
    if (!sensor.isAppConnected() || sensor.getBtcStatus() == BTC::ON)
        return;
    // The write's outcome changes nothing of the motor's result.
    sensor.writeParameters(quorra::torquesensor::TSParametersMS::Writer().dtcInhibit(true).build());
    m_updater.pause(m_updater.m_settings.timings.tsWritePause);
    m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
    if (!sensor.isAppConnected()) {
        m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
        if (!sensor.isAppConnected())
            m_updater.awaitNext(m_updater.m_tsHeartBeat, wait);
    }
}

void QorModuleFlasher::flashCanModule(DeviceRole role)
{
    using Kind = QorFlashPlan::Kind;
    if (m_updater.refuseEmptyImage(role))
        return;
    const CanModuleRow& row = canModuleRow(role);
    const bool automatic = m_updater.m_automatic.load();
    const auto wait = m_updater.m_settings.timings.heartBeatWait;
    QorFWUpdater& u = m_updater;
    quorra::QuorraModule* module = role == DeviceRole::BATTERY ? static_cast<quorra::QuorraModule*>(u.m_battery.get())
                                   : role == DeviceRole::TS
                                       ? static_cast<quorra::QuorraModule*>(u.m_torqueSensor.get())
                                       : static_cast<quorra::QuorraModule*>(u.m_rangeExtender.get());
    auto& latch = role == DeviceRole::BATTERY ? u.m_batteryHeartBeat
                  : role == DeviceRole::TS    ? u.m_tsHeartBeat
                                              : u.m_reHeartBeat;

    bool detected = module && module->isAppConnected();
    for (int i = 1; module && !detected && i <= row.detectionWaits; ++i) {
        m_updater.awaitNext(latch, wait);
        detected = module->isAppConnected() || (i >= 4 && module->isConnected());
    }
    if (!detected) {
        if (automatic)
            return;
        // A missing torque sensor is an error only while the motor it hangs on answers.
        if (role != DeviceRole::TS || (m_updater.m_motor && m_updater.m_motor->isAppConnected()))
            m_updater.fail(role, row.notDetected, FWUpdateResult::SKIPPED);
        else
            m_updater.setResult(role, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::QuorraModule& m = *module;
    const Bundle bundle = m_updater.getUpdateBundle();
    const auto type = m.getType();
    const quorra::FirmwareBundle::ModuleFirmware* firmware = bundle && type ? bundle->getModuleFirmware(*type) : nullptr;

    // The version the application is written over: seen before the module went into its
    // bootloader, or the running one when it still runs its application at the write.
    const auto running = [&m] { return m.isAppConnected() ? std::optional<std::int64_t>(versionOf(m)) : std::nullopt; };
    // The battery's motor is sent back to its application first; the battery has a time limit.
    const auto batteryBack = [&] {
        if (m_updater.m_motor && m_updater.m_motor->isConnected() && !m_updater.m_motor->isAppConnected())
            m_updater.m_motor->restart(false);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (m.isAppConnected())
                return true;
            if (m_updater.m_stopRequest.load()
                || std::chrono::steady_clock::now() - start >= m_updater.m_settings.timings.batteryReturnLimit)
                return false;
            m_updater.awaitNext(latch, wait);
        }
    };
    bool bootloaderRead = false;
    std::optional<std::int64_t> from;
    followPlan(planInput(role, firmware, m), [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE:
            return false;
        case Kind::REFUSE_NO_FIRMWARE:
            m_updater.fail(role, row.noFirmware, FWUpdateResult::SKIPPED);
            return false;
        case Kind::SKIP:
            m_updater.setResult(role, FWUpdateResult::SKIPPED);
            return true;
        case Kind::AWAIT_UPDATER:
            m_updater.awaitNext(latch, wait);
            if (hasStatus(m, quorra::DeviceStatus::BL_UPDATER))
                return true;
            m_updater.fail(role, row.updaterNeeded);
            return false;
        case Kind::TEST_BOOTLOADER:
            if (!m.testBootloader()) {
                m_updater.fail(role, row.corruptedBootloader);
                return false;
            }
            m_updater.restartModule(m, true);
            m_updater.awaitNext(latch, wait);
            return true;
        case Kind::READ_BOOTLOADER:
            from = running();
            bootloaderRead = true;
            if (!m_updater.catchBootloader(m, latch, 0)) {
                m_updater.fail(role, row.notActivated, FWUpdateResult::STOPPED);
                return false;
            }
            input.bootloaderVersion = versionOf(m);
            return true;
        case Kind::ONGOING:
            if (!bootloaderRead)
                from = running();
            m_updater.setResult(role, FWUpdateResult::ONGOING);
            return true;
        case Kind::WRITE_APP: {
            if (role == DeviceRole::BATTERY && m_updater.m_motor && m_updater.m_motor->isAppConnected()) {
                m_updater.m_motor->restart(true);
                m_updater.awaitNext(m_updater.m_motorHeartBeat, m_updater.m_settings.timings.motorToBootloaderWait);
            }
            if (m.isAppConnected())
                from = versionOf(m);
            if (!m_updater.catchBootloader(m, latch, 0)) {
                m_updater.fail(role, row.notActivated, FWUpdateResult::STOPPED);
                return false;
            }
            m_updater.setState(row.writing);
            ProgressRelay relay(m_updater, role, step.offset, step.weight, step.last);
            const auto& app = firmware->getAppEntry();
            const QByteArray image = imageOf(app);
            if (!m.flashFirmware(bytesOf(image), &relay, false, {})) {
                m_updater.addUpdateLog(*app, from, false);
                m_updater.fail(role, row.appFailed);
                return false;
            }
            const bool back = role == DeviceRole::BATTERY ? batteryBack() : m_updater.awaitApplication(m, latch, 4);
            m_updater.addUpdateLog(*app, from, back);
            if (!back)
                m_updater.fail(role, row.appFailed);
            return back;
        }
        case Kind::PASS:
            m_updater.setResult(role, FWUpdateResult::PASSED);
            return true;
        default:
            return false; // not in the plans of these modules
        }
    });
}

bool QorModuleFlasher::awaitDisplayBootloader(bool announce)
{
    quorra::display::Display& display = *m_updater.m_display;
    m_updater.m_bootloaderWait.store(true);
    struct Clear
    {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
    } clear{m_updater.m_bootloaderWait};
    if (announce)
        m_updater.setState(State::WAITING_DISPLAY_BOOTLOADER);
    while (!display.isBootloaderConnected() && !m_updater.m_stopRequest.load()) {
        if (display.isAppConnected()) {
            display.restart(true);
            m_updater.pause(m_updater.m_settings.timings.displayRestartPause);
        }
        m_updater.pause(m_updater.m_settings.timings.displayBootloaderPoll);
    }
    return display.isBootloaderConnected() && !m_updater.m_stopRequest.load();
}

void QorModuleFlasher::flashDisplay()
{
    using Kind = QorFlashPlan::Kind;
    constexpr DeviceRole R = DeviceRole::DISPLAY;
    if (m_updater.refuseEmptyImage(R))
        return;
    const bool automatic = m_updater.m_automatic.load();
    const auto& t = m_updater.m_settings.timings;
    if (m_updater.m_display && !m_updater.m_display->isConnected()) {
        m_updater.pause(t.heartBeatWait);
        m_updater.m_display->updateConnected();
    }
    if (!m_updater.m_display || !m_updater.m_display->isConnected()) {
        if (automatic)
            return;
        m_updater.fail(R, E::DISPLAY_NOT_DETECTED, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::display::Display& display = *m_updater.m_display;
    const auto type = display.getType();
    const std::optional<std::int64_t> from = display.isAppConnected() ? std::optional<std::int64_t>(versionOf(display))
                                                                      : std::nullopt;
    const Bundle bundle = m_updater.getUpdateBundle();
    const quorra::FirmwareBundle::ModuleFirmware* firmware = bundle && type ? bundle->getModuleFirmware(*type) : nullptr;
    QorFlashPlan::Input in = planInput(R, firmware, display);
    in.typeKnown = type.has_value();

    std::optional<std::int64_t> bootloaderFrom;
    const auto backAfterWrite = [&] { m_updater.awaitNext(m_updater.m_displayHeartBeat, t.displayReturnWait); };
    // A failed write: the error and result, then the display back to its application.
    const auto failWith = [&](E row) {
        m_updater.fail(R, row);
        display.restart(false);
        backAfterWrite();
    };
    // One package (.dat and .bin) written through the serial bootloader.
    const auto write = [&](const QorFlashPlan::Step& step, const quorra::FirmwareBundle::FirmwareEntry& entry,
                           std::optional<std::int64_t> over, E failed) {
        m_updater.setState(State::FLASHING_DISPLAY_FIRMWARE);
        const auto parts = m_updater.parseZipFile(imageOf(entry));
        if (!parts.count(QStringLiteral("firmware")) || !parts.count(QStringLiteral("initPacket"))) {
            m_updater.addUpdateLog(entry, over, false);
            failWith(E::BUNDLE_HAS_CORRUPTED_ENTRIES);
            return false;
        }
        ProgressRelay relay(m_updater, R, step.offset, step.weight, step.last);
        const bool ok = display.flashFirmware(bytesOf(parts.at(QStringLiteral("firmware"))),
                                              bytesOf(parts.at(QStringLiteral("initPacket"))), relay);
        m_updater.addUpdateLog(entry, over, ok);
        if (!ok)
            failWith(failed);
        return ok;
    };
    const auto inBootloader = [&](bool announce) {
        if (awaitDisplayBootloader(announce))
            return true;
        m_updater.fail(R, E::DISPLAY_BOOTLOADER_NOT_ACTIVATED, FWUpdateResult::STOPPED);
        return false;
    };

    followPlan(in, [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE:
            return false;
        case Kind::REFUSE_UNKNOWN_TYPE:
            m_updater.fail(R, E::DISPLAY_TYPE_NOT_DETERMINED, FWUpdateResult::SKIPPED);
            return false;
        case Kind::REFUSE_NO_FIRMWARE:
            m_updater.fail(R, E::BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE, FWUpdateResult::SKIPPED);
            return false;
        case Kind::SKIP:
            m_updater.setResult(R, FWUpdateResult::SKIPPED);
            return true;
        case Kind::ONGOING:
            m_updater.setResult(R, FWUpdateResult::ONGOING);
            return true;
        case Kind::READ_BOOTLOADER: {
            if (!inBootloader(true))
                return false;
            // Its bootloader may take a moment to report a version.
            const auto firstReading = std::chrono::steady_clock::now();
            auto version = display.getBootloaderFWVersion();
            while ((!version || *version == 0)
                   && std::chrono::steady_clock::now() - firstReading < t.displayVersionLimit) {
                m_updater.pause(t.displayVersionPoll);
                version = display.getBootloaderFWVersion();
            }
            if (version)
                bootloaderFrom = static_cast<std::int64_t>(*version);
            input.bootloaderVersion = bootloaderFrom;
            return true;
        }
        case Kind::WRITE_BOOTLOADER:
            return write(step, *firmware->getBlEntry(), bootloaderFrom, E::FLASHING_DISPLAY_BOOTLOADER_FAILED);
        case Kind::WRITE_APP:
            return inBootloader(false) && write(step, *firmware->getAppEntry(), from, E::FLASHING_DISPLAY_APP_FAILED);
        case Kind::AWAIT_RETURN:
            backAfterWrite();
            return true;
        case Kind::RESTART_APPLICATION:
            display.restart(false);
            return true;
        case Kind::PASS:
            m_updater.setResult(R, FWUpdateResult::PASSED);
            return true;
        default:
            return false; // not in a display's plans
        }
    });
}

} // namespace gantrel::core::process::FWUpdate
