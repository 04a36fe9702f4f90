#include "core/process/quorra/FWUpdate/QorFWUpdater.h"

#include "core/process/FWUpdate/FWUpdaterSupport.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "core/process/quorra/FWUpdate/QorFlashPlan.h"
#include "core/process/FunctionStep.h"
#include "quorra/FirmwareHistory.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/motor/parameters/MotorParameters.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/parameters/Reader.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/NativeUtils.h"
#include "utility/ProgressNotifier.h"
#include "utility/ThisThread.h"


#include <algorithm>
#include <array>
#include <stdexcept>

namespace gantrel::core::process::FWUpdate {

namespace {

using quorra::DeviceRole;
using E = QorFWUpdateError::E;

constexpr std::array<std::string_view, 22> kStateNames{
    "IDLE",
    "START",
    "DOWNLOADING_BUNDLE",
    "PERFORMING_PRE_DOWNGRADE_ACTIONS",
    "WAITING_BATTERY_DETECTION",
    "WAITING_BATTERY_SOC",
    "WAITING_FLASH_BL_CONFIRMATION",
    "WAITING_DISPLAY_BOOTLOADER",
    "FLASHING_DISPLAY_FIRMWARE",
    "WAITING_MOTOR_BOOTLOADER",
    "FLASHING_MOTOR_FIRMWARE",
    "PERFORMING_POST_DOWNGRADE_ACTIONS",
    "WAITING_TS_BOOTLOADER",
    "FLASHING_TS_FIRMWARE",
    "WAITING_RE_BOOTLOADER",
    "FLASHING_RE_FIRMWARE",
    "WAITING_BATTERY_BOOTLOADER",
    "FLASHING_BATTERY_FIRMWARE",
    "FINISHED_WITH_ERROR",
    "FINISHED_SUCCESSFULLY",
    "FINISHED",
    "EXITED_BY_USER",
};

// The roles as the resets fill them.
constexpr std::array<DeviceRole, 5> kResultRoles{DeviceRole::MOTOR, DeviceRole::BATTERY, DeviceRole::TS,
                                                 DeviceRole::RANGE_EXTENDER, DeviceRole::DISPLAY};

// What each module step needs to know of its module: its role, its step and its error rows.
struct ModuleRow
{
    DeviceRole role;
    std::int32_t step;
    E notDetected;
    E appFailed;
    E bootloaderFailed;
    E bootloaderUpdaterFailed;
};

constexpr std::array<ModuleRow, 5> kModules{{
    {DeviceRole::DISPLAY, QorFWUpdater::STEP_FLASHING_DISPLAY, E::DISPLAY_NOT_DETECTED, E::FLASHING_DISPLAY_APP_FAILED,
     E::FLASHING_DISPLAY_BOOTLOADER_FAILED, E::FLASHING_DISPLAY_BOOTLOADER_FAILED},
    {DeviceRole::BATTERY, QorFWUpdater::STEP_FLASHING_BATTERY, E::BATTERY_NOT_DETECTED, E::FLASHING_BATTERY_APP_FAILED,
     E::FLASHING_BATTERY_BOOTLOADER_FAILED, E::FLASHING_BATTERY_BL_UPDATER_FAILED},
    {DeviceRole::MOTOR, QorFWUpdater::STEP_FLASHING_MOTOR, E::MOTOR_NOT_DETECTED, E::FLASHING_MOTOR_APP_FAILED,
     E::FLASHING_MOTOR_BOOTLOADER_FAILED, E::FLASHING_MOTOR_BL_UPDATER_FAILED},
    {DeviceRole::TS, QorFWUpdater::STEP_FLASHING_TORQUE_SENSOR, E::TS_NOT_DETECTED, E::FLASHING_TS_APP_FAILED,
     E::FLASHING_TS_BOOTLOADER_FAILED, E::FLASHING_TS_BL_UPDATER_FAILED},
    {DeviceRole::RANGE_EXTENDER, QorFWUpdater::STEP_FLASHING_RANGE_EXTENDER, E::RE_NOT_DETECTED,
     E::FLASHING_RE_APP_FAILED, E::FLASHING_RE_BOOTLOADER_FAILED, E::FLASHING_RE_BL_UPDATER_FAILED},
}};

const ModuleRow& moduleRow(DeviceRole role)
{
    for (const ModuleRow& row : kModules)
        if (row.role == role)
            return row;
    throw std::logic_error("Not an updated module role");
}

} // namespace

QString QorFWUpdater::toString(State state)
{
    return FWUpdaterSupport::constantName(kStateNames[static_cast<std::size_t>(state)]);
}

QString QorFWUpdater::toString(FWUpdateResult result)
{
    return FWUpdaterSupport::resultName(static_cast<std::size_t>(result));
}

// ---- construction ------------------------------------------------------------------------------

std::shared_ptr<QorFWUpdater> QorFWUpdater::getInstance()
{
    static const std::shared_ptr<QorFWUpdater> instance = ProcessBase::create<QorFWUpdater>();
    return instance;
}

QorFWUpdater::QorFWUpdater() : QorFWUpdater(Settings()) {}

namespace {

QorFirmwareBundleSource::Settings sourceSettings(const QorFWUpdater::Settings& settings,
                                                 std::function<void(const QString&, LOG_LEVEL)> log)
{
    QorFirmwareBundleSource::Settings s;
    s.timings = settings.timings;
    s.cacheFolder = settings.cacheFolder ? settings.cacheFolder : utility::NativeUtils::cacheFolder();
    s.webServiceBase = settings.webServiceBase;
    s.clock = settings.clock;
    s.log = std::move(log);
    return s;
}

} // namespace

QorFWUpdater::QorFWUpdater(Settings settings)
    : QorProcessBase(nullptr),
      m_settings(std::move(settings)),
      m_source(sourceSettings(m_settings, [this](const QString& line, LOG_LEVEL level) { log(line, level); }))
{
    reset();
}

QorFWUpdater::~QorFWUpdater()
{
    shutDown();
}

std::vector<std::unique_ptr<ProcessStep>> QorFWUpdater::createSteps()
{
    std::vector<std::unique_ptr<ProcessStep>> steps;
    steps.push_back(std::make_unique<FunctionStep>(STEP_IDLE_START, QStringLiteral("IDLE START"), [this] { goToAction(); }));
    steps.push_back(std::make_unique<FunctionStep>(STEP_CHECKING_BUNDLE, QStringLiteral("CHECKING BUNDLE"), [this] { checkBundle(); }));
    const auto moduleStep = [this](std::int32_t number, const char* name, DeviceRole role, void (QorFWUpdater::*flash)()) {
        return std::make_unique<FunctionStep>(number, QString::fromLatin1(name), [this, role, flash] {
            if (m_stopRequest.load()) {
                setResult(role, FWUpdateResult::SKIPPED);
                return;
            }
            try {
                (this->*flash)();
            } catch (const utility::InterruptedError&) {
                // The technician's stop ended a wait of the module's update: the module was
                // stopped, it is no longer being updated.
                replaceResult(role, FWUpdateResult::ONGOING, FWUpdateResult::STOPPED);
                throw;
            }
        });
    };
    steps.push_back(moduleStep(STEP_FLASHING_DISPLAY, "FLASHING DISPLAY", DeviceRole::DISPLAY, &QorFWUpdater::flashDisplay));
    steps.push_back(moduleStep(STEP_FLASHING_BATTERY, "FLASHING BATTERY", DeviceRole::BATTERY, &QorFWUpdater::flashBattery));
    steps.push_back(moduleStep(STEP_FLASHING_MOTOR, "FLASHING MOTOR", DeviceRole::MOTOR, &QorFWUpdater::flashMotor));
    steps.push_back(moduleStep(STEP_FLASHING_TORQUE_SENSOR, "FLASHING TORQUE SENSOR", DeviceRole::TS,
                               &QorFWUpdater::flashTorqueSensor));
    steps.push_back(moduleStep(STEP_FLASHING_RANGE_EXTENDER, "FLASHING RANGE EXTENDER", DeviceRole::RANGE_EXTENDER,
                               &QorFWUpdater::flashRangeExtender));
    steps.push_back(std::make_unique<FunctionStep>(STEP_IDLE_STOP, QStringLiteral("IDLE STOP"), [this] { setState(State::FINISHED); }));
    return steps;
}

void QorFWUpdater::log(const QString& line, LOG_LEVEL level)
{
    const auto& console = getConsole();
    if (!console)
        return;
    switch (level) {
    case LOG_LEVEL::ERROR: console->debugError(line); break;
    case LOG_LEVEL::WARNING: console->debugWarning(line); break;
    default: console->debugMessage(line); break;
    }
}

void QorFWUpdater::reset()
{
    std::lock_guard lock(m_mutex);
    m_updateLog.clear();
    m_currentReport = QorFWUpdateReport(now());
    m_stopRequest.store(false);
    m_configDeleted.store(false);
    m_writeBack.reset();
    FWUpdaterSupport::resetResults(m_results, kResultRoles);
}

void QorFWUpdater::resetResults()
{
    std::lock_guard lock(m_mutex);
    FWUpdaterSupport::resetResults(m_results, kResultRoles);
}

// ---- starts ------------------------------------------------------------------------------------

bool QorFWUpdater::start(std::shared_ptr<QorFirmwareUpdateCaller> caller, Bundle bundle, bool downgrade)
{
    RunSetup setup;
    setup.caller = std::move(caller);
    setup.bundle = std::move(bundle);
    setup.automatic = true;
    setup.askBeforeBootloaderWrite = true;
    setup.downgrade = downgrade;
    setup.continueOnFailure = true;
    return startRun(std::move(setup));
}

bool QorFWUpdater::start(std::shared_ptr<QorFirmwareUpdateCaller> caller, Bundle bundle, bool display, bool motor,
                         bool torqueSensor, bool battery, bool rangeExtender, bool askBeforeBootloaderWrite,
                         bool downgrade)
{
    RunSetup setup;
    setup.caller = std::move(caller);
    setup.bundle = std::move(bundle);
    setup.automatic = false;
    setup.askBeforeBootloaderWrite = askBeforeBootloaderWrite;
    setup.downgrade = downgrade;
    setup.continueOnFailure = true;
    const std::array<std::pair<std::int32_t, bool>, 5> chosen{
        {{STEP_FLASHING_DISPLAY, display},
         {STEP_FLASHING_BATTERY, battery},
         {STEP_FLASHING_MOTOR, motor},
         {STEP_FLASHING_TORQUE_SENSOR, torqueSensor},
         {STEP_FLASHING_RANGE_EXTENDER, rangeExtender}}};
    for (const auto& [step, updated] : chosen)
        if (!updated)
            setup.skip.push_back(step);
    return startRun(std::move(setup));
}

bool QorFWUpdater::start(std::shared_ptr<QorFirmwareUpdateCaller> caller, const QByteArray& image,
                         quorra::ModuleType moduleType, quorra::FirmwareType firmwareType, std::int64_t version,
                         bool downgrade)
{
    RunSetup setup;
    setup.caller = std::move(caller);
    setup.makeBundle = [image, moduleType, firmwareType, version] {
        return std::make_shared<const quorra::FirmwareBundle>(image, moduleType, firmwareType, version);
    };
    setup.automatic = false;
    setup.askBeforeBootloaderWrite = false;
    setup.downgrade = downgrade;
    setup.continueOnFailure = false;
    setup.skip.push_back(STEP_CHECKING_BUNDLE);
    const DeviceRole role = quorra::ModuleTypes::role(moduleType);
    for (const ModuleRow& row : kModules)
        if (row.role != role)
            setup.skip.push_back(row.step);
    return startRun(std::move(setup));
}

bool QorFWUpdater::start(std::shared_ptr<QorFirmwareUpdateCaller> caller, const std::filesystem::path& file,
                         quorra::ModuleType moduleType, quorra::FirmwareType firmwareType, std::int64_t version,
                         bool downgrade)
{
    if (m_active.load())
        return false;
    return start(std::move(caller), parseBinFile(file), moduleType, firmwareType, version, downgrade);
}

bool QorFWUpdater::startRun(RunSetup setup)
{
    // One test-and-set covers the whole start and lasts until goToIdle has finished, so two
    // starts that meet never both run or overwrite each other's caller, flags and bundle.
    bool idle = false;
    if (!m_active.compare_exchange_strong(idle, true))
        return false;
    const auto prepare = [this, &setup] {
        // First, so that a bundle that cannot be made leaves everything as it was.
        Bundle bundle = setup.makeBundle ? setup.makeBundle() : setup.bundle;
        {
            std::lock_guard lock(m_mutex);
            m_caller = setup.caller;
        }
        m_automatic.store(setup.automatic);
        m_askBeforeBootloaderWrite.store(setup.askBeforeBootloaderWrite);
        m_downgrade.store(setup.downgrade);
        reset();
        setUpdateBundle(std::move(bundle));
        for (const std::int32_t step : setup.skip)
            for (const ModuleRow& row : kModules)
                if (row.step == step)
                    setResult(row.role, FWUpdateResult::SKIPPED);
    };
    bool started = false;
    try {
        started = startProcess(setup.continueOnFailure, setup.skip, prepare);
    } catch (...) {
        m_active.store(false);
        throw;
    }
    if (!started)
        m_active.store(false);
    return started;
}

void QorFWUpdater::requestStop()
{
    m_stopRequest.store(true);
    // A battery check that waits for a record ends at once.
    m_batteryChargeHealth.release();
    if (m_bootloaderWait.load())
        stopProcess();
}

void QorFWUpdater::handleBatteryChargeHealth(const quorra::battery::BatteryChargeHealth& record)
{
    m_batteryChargeHealth.release(record);
}

void QorFWUpdater::checkBatteryHealth()
{
    // Waits in short slices: a stop that comes between two waits (its release then finds
    // nobody waiting) still ends the check within one slice.
    constexpr std::chrono::milliseconds slice{50};
    for (;;) {
        std::optional<quorra::battery::BatteryChargeHealth> record;
        const auto until = std::chrono::steady_clock::now() + m_settings.timings.batteryHealthWait;
        while (!record && !m_stopRequest.load()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            record = m_batteryChargeHealth.awaitResultInterruptible(std::min(left, slice));
        }
        if (m_stopRequest.load())
            return;
        if (record && record->getBatterySoC() >= m_settings.timings.minimumBatterySoC)
            return;
        setState(record ? State::WAITING_BATTERY_SOC : State::WAITING_BATTERY_DETECTION);
    }
}

void QorFWUpdater::answerBootloaderWrite(const QorFirmwareUpdateCaller* from, bool write)
{
    if (!isRunning() || from == nullptr)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_caller.get() != from)
            return;
    }
    m_bootloaderWriteConfirmation.release(write);
}

// ---- the steps ---------------------------------------------------------------------------------

void QorFWUpdater::goToAction()
{
    setState(State::START);
    m_confirmationAsked.store(false);
    // The watchers only hand each value to its latch (they run on the CAN dispatcher threads).
    const auto watchHeartBeat = [this](quorra::QuorraModule* module, utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch) {
        if (module)
            module->registerSubscriber<quorra::HeartBeat>(this, module->getHeartBeatProperty(),
                                                          [&latch](const quorra::HeartBeat& beat) { latch.release(beat); });
    };
    watchHeartBeat(m_display.get(), m_displayHeartBeat);
    watchHeartBeat(m_motor.get(), m_motorHeartBeat);
    watchHeartBeat(m_torqueSensor.get(), m_tsHeartBeat);
    watchHeartBeat(m_battery.get(), m_batteryHeartBeat);
    if (m_battery)
        m_battery->registerSubscriber<quorra::battery::BatteryChargeHealth>(
            this, quorra::battery::BatteryProperty::CHARGE_HEALTH(),
            [this](const quorra::battery::BatteryChargeHealth& record) { handleBatteryChargeHealth(record); });
    watchHeartBeat(m_rangeExtender.get(), m_reHeartBeat);
}

namespace {

// Connected in any mode, but not running its application.
bool outsideApplication(const quorra::QuorraModule& module)
{
    const quorra::ModuleState state = module.getState();
    return state == quorra::ModuleState::BL_CONNECTED || state == quorra::ModuleState::TEST_CONNECTED;
}

} // namespace

// ---- progress relays ---------------------------------------------------------------------------

// A module's progress as one value from 0 to 1 over every image the run writes to it. A relay of
// an image that may be followed by another of the same module reports the end only when it is
// the last one.
class QorFWUpdater::ProgressRelay : public utility::ProgressNotifier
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

QByteArray imageOf(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry)
{
    return entry && entry->getImage() ? *entry->getImage() : QByteArray();
}

double sizeOf(const std::optional<quorra::FirmwareBundle::FirmwareEntry>& entry)
{
    return static_cast<double>(imageOf(entry).size());
}

std::int64_t versionOf(const quorra::QuorraModule& module)
{
    return static_cast<std::int64_t>(module.getRawFWVersion());
}

bool hasStatus(const quorra::QuorraModule& module, quorra::DeviceStatus status)
{
    return module.getDeviceStatus() == status;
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
     E::BATTERY_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_BATTERY_APP_FAILED, QorFWUpdater::State::FLASHING_BATTERY_FIRMWARE,
     4},
    {DeviceRole::RANGE_EXTENDER, E::RE_NOT_DETECTED, E::BUNDLE_HAS_NO_FW_FOR_RE_TYPE,
     E::RE_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_RE_BOOTLOADER,
     E::RE_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_RE_APP_FAILED, QorFWUpdater::State::FLASHING_RE_FIRMWARE, 5},
    {DeviceRole::TS, E::TS_NOT_DETECTED, E::BUNDLE_HAS_NO_FW_FOR_TS_TYPE, E::TS_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER,
     E::BUNDLE_CANNOT_UPDATE_CORRUPTED_TS_BOOTLOADER, E::TS_BOOTLOADER_NOT_ACTIVATED, E::FLASHING_TS_APP_FAILED,
     QorFWUpdater::State::FLASHING_TS_FIRMWARE, 5},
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

// ---- helpers of the flash steps ----------------------------------------------------------------

void QorFWUpdater::pause(std::chrono::milliseconds duration)
{
    utility::ThisThread::sleepFor(duration);
    utility::ThisThread::throwIfInterrupted();
}

void QorFWUpdater::restartModule(quorra::QuorraModule& module, bool toBootloader)
{
    if (&module == m_motor.get())
        m_motor->restart(toBootloader);
    else if (&module == m_battery.get())
        m_battery->restart(toBootloader);
    else if (&module == m_torqueSensor.get())
        m_torqueSensor->restart(toBootloader);
    else if (&module == m_rangeExtender.get())
        m_rangeExtender->restart(toBootloader);
    else if (&module == m_display.get())
        m_display->restart(toBootloader);
}

bool QorFWUpdater::awaitApplication(quorra::QuorraModule& module,
                                    utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch, int waits)
{
    for (int i = 0; i < waits; ++i) {
        awaitNext(latch, m_settings.timings.heartBeatWait);
        if (module.isAppConnected())
            return true;
    }
    return false;
}

void QorFWUpdater::addUpdateLog(const quorra::FirmwareBundle::FirmwareEntry& entry, std::optional<std::int64_t> from,
                                bool ok)
{
    std::lock_guard lock(m_mutex);
    m_updateLog.emplace_back(entry, from, ok);
}

bool QorFWUpdater::refuseEmptyImage(DeviceRole role)
{
    const ModuleRow& row = moduleRow(role);
    const Bundle bundle = getUpdateBundle();
    // An empty image (an unreadable file, a damaged entry) is refused before the module is
    // driven towards its bootloader: nothing is sent to it.
    if (!bundle || bundle->isOnlyManifest())
        return false;
    for (const auto& [type, firmware] : bundle->getModuleFirmwares()) {
        if (quorra::ModuleTypes::role(type) != role)
            continue;
        const std::array<std::pair<const std::optional<quorra::FirmwareBundle::FirmwareEntry>*, E>, 3> images{
            {{&firmware.getBlUpdaterEntry(), row.bootloaderUpdaterFailed},
             {&firmware.getBlEntry(), row.bootloaderFailed},
             {&firmware.getAppEntry(), row.appFailed}}};
        for (const auto& [entry, failed] : images) {
            if (*entry && imageOf(*entry).isEmpty()) {
                fail(role, failed);
                return true;
            }
        }
    }
    return false;
}

QorFlashPlan::Input QorFWUpdater::planInput(DeviceRole role, const quorra::FirmwareBundle::ModuleFirmware* firmware,
                                            const quorra::QuorraModule& module) const
{
    QorFlashPlan::Input in;
    in.role = role;
    in.automatic = m_automatic.load();
    in.askBeforeBootloaderWrite = m_askBeforeBootloaderWrite.load();
    in.confirmationAsked = m_confirmationAsked.load();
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

// ---- bootloader capture and downgrade actions ---------------------------------------------------

bool QorFWUpdater::catchBootloader(quorra::QuorraModule& module,
                                   utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch, std::int64_t limitMs)
{
    const auto type = module.getType();
    switch (type ? quorra::ModuleTypes::role(*type) : module.getRole()) {
    case DeviceRole::MOTOR: setState(State::WAITING_MOTOR_BOOTLOADER); break;
    case DeviceRole::TS: setState(State::WAITING_TS_BOOTLOADER); break;
    case DeviceRole::BATTERY: setState(State::WAITING_BATTERY_BOOTLOADER); break;
    case DeviceRole::RANGE_EXTENDER: setState(State::WAITING_RE_BOOTLOADER); break;
    default: break;
    }
    m_bootloaderWait.store(true);
    struct Clear
    {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
    } clear{m_bootloaderWait};
    const auto limit = limitMs < 1 ? m_settings.timings.bootloaderCatchLimit : std::chrono::milliseconds(limitMs);
    const auto start = std::chrono::steady_clock::now();
    const auto inBootloader = [](const std::optional<quorra::HeartBeat>& beat) {
        return beat && beat->deviceStatus() == quorra::DeviceStatus::IN_BOOTLOADER_MODE;
    };
    for (;;) {
        if (!m_bootloaderWait.load() || m_stopRequest.load())
            return false;
        if (std::chrono::steady_clock::now() - start > limit)
            return false;
        if (module.isConnected() && !hasStatus(module, quorra::DeviceStatus::IN_BOOTLOADER_MODE)) {
            restartModule(module, true);
            pause(m_settings.timings.catchRestartPause);
        }
        module.triggerBootloader();
        if (!inBootloader(latch.awaitResultInterruptible(m_settings.timings.catchHeartBeatWait)))
            continue;
        module.triggerBootloader();
        if (inBootloader(latch.awaitResultInterruptible(m_settings.timings.catchHeartBeatWait)))
            return true;
    }
}

bool QorFWUpdater::handlePreDowngrade()
{
    setState(State::PERFORMING_PRE_DOWNGRADE_ACTIONS);
    const auto refuse = [this] {
        reportUniqueError(E::PRE_DOWNGRADE_ACTIONS_FAILED);
        return false;
    };
    if (!m_motor)
        return refuse();
    quorra::motor::Motor& motor = *m_motor;
    if (versionOf(motor) < quorra::motor::Motor::FW_VERSION_2_1_RC1()) {
        if (!catchBootloader(motor, m_motorHeartBeat, 0))
            return refuse();
        setState(State::PERFORMING_PRE_DOWNGRADE_ACTIONS);
        QByteArray fix;
        try {
            fix = quorra::FirmwareBundle::getFlashEraseFixFirmware(motor.getType().value_or(quorra::ModuleType::NA));
        } catch (const std::exception& e) {
            log(QStringLiteral("No flash-erase fix image: ") + FWUpdaterSupport::what(e), LOG_LEVEL::ERROR);
        }
        if (fix.isEmpty() || !motor.flashFirmware(bytesOf(fix), nullptr))
            return refuse();
        if (!awaitApplication(motor, m_motorHeartBeat, 3))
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
    m_writeBack = *writeBack.getWriter();
    if (motor.isCommandRunning())
        motor.commandMotor(false, 0, 0, std::chrono::milliseconds(0), false);
    pause(m_settings.timings.commandStopPause);
    motor.executeParameter(quorra::motor::parameters::MotorParam::DeleteConfigFLASH, {1});
    m_configDeleted.store(true);
    pause(m_settings.timings.deleteConfigPause);
    motor.restart(false);
    if (awaitApplication(motor, m_motorHeartBeat, 3))
        return true;
    return refuse();
}

void QorFWUpdater::handlePostDowngrade()
{
    // One restore per deletion, whatever becomes of it.
    m_configDeleted.store(false);
    setState(State::PERFORMING_POST_DOWNGRADE_ACTIONS);
    if (!m_writeBack || !m_motor) {
        reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
        return;
    }
    quorra::motor::Motor& motor = *m_motor;
    if (!motor.isAppConnected() && !awaitApplication(motor, m_motorHeartBeat, 2)) {
        reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
        return;
    }
    const quorra::parameters::Parameters set(*m_writeBack);
    motor.writeParameters(set);
    pause(m_settings.timings.writeBackPause);
    motor.writeParameters(set);
    pause(m_settings.timings.writeBackPause);
    motor.restart(false);
    if (!awaitApplication(motor, m_motorHeartBeat, 3))
        reportUniqueError(E::POST_DOWNGRADE_ACTIONS_FAILED);
}

void QorFWUpdater::restoreAfterDeletion()
{
    if (m_configDeleted.load())
        handlePostDowngrade();
}

// ---- motor -------------------------------------------------------------------------------------

void QorFWUpdater::flashMotor()
{
    flashMotorSteps();
    // Once the configuration flash was deleted the saved settings go back whenever the motor
    // step ends without a stop of the worker, also after a failed or refused write.
    if (m_configDeleted.load()) {
        restoreAfterDeletion();
        setState(State::FLASHING_MOTOR_FIRMWARE);
    }
}

bool QorFWUpdater::confirmBootloaderWrite()
{
    m_confirmationAsked.store(true);
    m_bootloaderWriteConfirmation.arm(); // an answer given right after the question is kept
    setState(State::WAITING_FLASH_BL_CONFIRMATION);
    const auto answer = m_bootloaderWriteConfirmation.awaitResultInterruptible(m_settings.timings.confirmationWait);
    setState(State::FLASHING_MOTOR_FIRMWARE);
    if (!answer.value_or(false))
        return false;
    checkBatteryHealth();
    if (m_stopRequest.load())
        return false;
    setState(State::FLASHING_MOTOR_FIRMWARE);
    return true;
}

bool QorFWUpdater::awaitMotorUpdater()
{
    quorra::motor::Motor& motor = *m_motor;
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
        awaitNext(m_motorHeartBeat, m_settings.timings.heartBeatWait);
        if (w.readAfter)
            running = hasStatus(motor, quorra::DeviceStatus::BL_UPDATER);
    }
    return running;
}

void QorFWUpdater::flashMotorSteps()
{
    using quorra::DeviceStatus;
    using Kind = QorFlashPlan::Kind;
    constexpr DeviceRole R = DeviceRole::MOTOR;
    if (refuseEmptyImage(R))
        return;
    const bool automatic = m_automatic.load();
    const auto wait = m_settings.timings.heartBeatWait;
    auto& latch = m_motorHeartBeat;
    if (m_motor && !m_motor->isAppConnected()) {
        awaitNext(latch, wait);
        if (!m_motor->isAppConnected())
            awaitNext(latch, wait);
    }
    if (!m_motor || !m_motor->isConnected()) {
        if (automatic)
            return;
        fail(R, E::MOTOR_NOT_DETECTED, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::motor::Motor& motor = *m_motor;
    const std::optional<std::int64_t> startVersion =
        motor.isAppConnected() ? std::optional<std::int64_t>(versionOf(motor)) : std::nullopt;

    if (!automatic && m_downgrade.load() && motor.isAppConnected())
        handlePreDowngrade();

    const Bundle bundle = getUpdateBundle();
    const auto type = motor.getType();
    const quorra::FirmwareBundle::ModuleFirmware* firmware =
        bundle && type ? bundle->getModuleFirmware(*type) : nullptr;
    QorFlashPlan::Input in = planInput(R, firmware, motor);
    in.canBeUpdated = automatic && bundle && motor.canBeUpdatedWith(*bundle);

    // The version the application is written over: the one before a downgrade's deletion, else
    // the running one, else the one seen before the motor went into its bootloader.
    const auto runningApp = [&](std::optional<std::int64_t> otherwise) {
        return m_downgrade.load() && startVersion ? startVersion
               : motor.isAppConnected()          ? std::optional<std::int64_t>(versionOf(motor))
                                                 : otherwise;
    };
    bool bootloaderRead = false;
    std::optional<std::int64_t> bootloaderFrom;
    std::optional<std::int64_t> appFromEarlier;
    std::optional<std::int64_t> appFrom;
    // The technician said no or stopped: the motor goes back to its application.
    const auto stoppedByUser = [this, &motor] {
        motor.restart(false);
        fail(R, E::EXIT_BY_USER, FWUpdateResult::STOPPED);
    };
    const auto caught = [&] {
        if (catchBootloader(motor, latch, 0))
            return true;
        fail(R, E::MOTOR_BOOTLOADER_NOT_ACTIVATED, FWUpdateResult::STOPPED);
        return false;
    };
    const auto awaitUpdater = [&](int waits) {
        bool running = false;
        for (int i = 0; i < waits && !running; ++i) {
            awaitNext(latch, wait);
            running = hasStatus(motor, DeviceStatus::BL_UPDATER);
        }
        if (!running)
            fail(R, E::MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER);
        return running;
    };

    followPlan(in, [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE: return false;
        case Kind::REFUSE_NO_FIRMWARE: fail(R, E::BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE, FWUpdateResult::SKIPPED); return false;
        case Kind::SKIP: setResult(R, FWUpdateResult::SKIPPED); return true;
        case Kind::START_UPDATER:
            motor.restart(false);
            return awaitUpdater(3);
        case Kind::TEST_BOOTLOADER:
            if (!motor.testBootloader()) {
                fail(R, E::BUNDLE_CANNOT_UPDATE_CORRUPTED_MOTOR_BOOTLOADER);
                return false;
            }
            motor.restart(true);
            awaitNext(latch, wait);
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
            setResult(R, FWUpdateResult::ONGOING);
            return true;
        case Kind::CONFIRM:
            if (confirmBootloaderWrite())
                return true;
            stoppedByUser();
            return false;
        case Kind::WRITE_UPDATER: {
            if (!caught())
                return false;
            setState(State::FLASHING_MOTOR_FIRMWARE);
            utility::OutputConsole::toStandardOutput(QStringLiteral("flashing updater"));
            ProgressRelay relay(*this, R, step.offset, step.weight, step.last);
            const QByteArray image = imageOf(firmware->getBlUpdaterEntry());
            if (!motor.flashFirmware(bytesOf(image), &relay, false, {})) {
                fail(R, E::FLASHING_MOTOR_BL_UPDATER_FAILED);
                return false;
            }
            awaitNext(latch, wait);
            return true;
        }
        case Kind::WRITE_BOOTLOADER: {
            if (!awaitMotorUpdater()) {
                fail(R, E::MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER);
                return false;
            }
            setState(State::FLASHING_MOTOR_FIRMWARE);
            utility::OutputConsole::toStandardOutput(QStringLiteral("flashing bootloader"));
            ProgressRelay relay(*this, R, step.offset, step.weight, step.last);
            quorra::Bootloader::Confirmation commit;
            if (step.commitCheck) {
                commit = [this, &stoppedByUser] {
                    checkBatteryHealth();
                    if (!m_stopRequest.load())
                        return true;
                    stoppedByUser();
                    return false;
                };
            }
            const auto& bl = firmware->getBlEntry();
            const QByteArray image = imageOf(bl);
            const bool ok = motor.flashFirmware(bytesOf(image), &relay, true, commit);
            addUpdateLog(*bl, bootloaderFrom, ok);
            if (!ok)
                fail(R, E::FLASHING_MOTOR_BOOTLOADER_FAILED);
            return ok;
        }
        case Kind::WRITE_APP: {
            appFrom = runningApp(appFromEarlier);
            if (!caught())
                return false;
            setState(State::FLASHING_MOTOR_FIRMWARE);
            ProgressRelay relay(*this, R, step.offset, step.weight, step.last);
            const auto& app = firmware->getAppEntry();
            const QByteArray image = imageOf(app);
            // A write that failed and an application that did not come back fail alike.
            if (!motor.flashFirmware(bytesOf(image), &relay, false, {}) || !awaitApplication(motor, latch, 4)) {
                addUpdateLog(*app, appFrom, false);
                fail(R, E::FLASHING_MOTOR_APP_FAILED);
                return false;
            }
            addUpdateLog(*app, appFrom, true);
            followUpTorqueSensor();
            return true;
        }
        case Kind::PASS: {
            setResult(R, FWUpdateResult::PASSED);
            if (m_configDeleted.load()) {
                handlePostDowngrade();
                setState(State::FLASHING_MOTOR_FIRMWARE);
            }
            const auto& app = firmware->getAppEntry();
            if (app && motor.isAppConnected()
                && quorra::motor::parameters::MotorParameters::needsOverrunReset(appFrom, app->getVersion()))
                motor.writeParameter(quorra::motor::parameters::MotorParam::EnableOverrun, {0});
            return true;
        }
        default: return false; // not in a motor's plans
        }
    });
}

void QorFWUpdater::followUpTorqueSensor()
{
    if (!m_torqueSensor || !m_motor)
        return;
    quorra::torquesensor::TorqueSensor& sensor = *m_torqueSensor;
    const auto wait = m_settings.timings.heartBeatWait;
    if (!sensor.isAppConnected()) {
        awaitNext(m_tsHeartBeat, wait);
        if (!sensor.isAppConnected())
            awaitNext(m_tsHeartBeat, wait);
    }
    const auto motorType = m_motor->getType().value_or(quorra::ModuleType::MOTOR_G4);
    const auto v22 = static_cast<std::int64_t>(
        quorra::VersionUtil::constructVersion(motorType, quorra::FirmwareType::APP, QStringLiteral("2.2")));
    if (!sensor.isAppConnected() || sensor.getType() != quorra::ModuleType::TORQUE_SENSOR
        || versionOf(*m_motor) <= v22)
        return;
    using BTC = quorra::torquesensor::TorqueSensor::BTCStatus;
    for (int i = 0; i < 2 && sensor.isAppConnected() && sensor.getBtcStatus() == BTC::NA; ++i)
        awaitNext(m_tsHeartBeat, wait);
    if (!sensor.isAppConnected() || sensor.getBtcStatus() == BTC::ON)
        return;
    // The write's outcome changes nothing of the motor's result.
    sensor.writeParameters(quorra::torquesensor::TSParametersMS::Writer().dtcInhibit(true).build());
    pause(m_settings.timings.tsWritePause);
    awaitNext(m_tsHeartBeat, wait);
    if (!sensor.isAppConnected()) {
        awaitNext(m_tsHeartBeat, wait);
        if (!sensor.isAppConnected())
            awaitNext(m_tsHeartBeat, wait);
    }
}

// ---- battery, range extender, torque sensor ----------------------------------------------------

void QorFWUpdater::flashBattery() { flashCanModule(DeviceRole::BATTERY); }
void QorFWUpdater::flashTorqueSensor() { flashCanModule(DeviceRole::TS); }
void QorFWUpdater::flashRangeExtender() { flashCanModule(DeviceRole::RANGE_EXTENDER); }

void QorFWUpdater::flashCanModule(DeviceRole role)
{
    using Kind = QorFlashPlan::Kind;
    if (refuseEmptyImage(role))
        return;
    const CanModuleRow& row = canModuleRow(role);
    const bool automatic = m_automatic.load();
    const auto wait = m_settings.timings.heartBeatWait;
    quorra::QuorraModule* module = role == DeviceRole::BATTERY ? static_cast<quorra::QuorraModule*>(m_battery.get())
                                   : role == DeviceRole::TS    ? static_cast<quorra::QuorraModule*>(m_torqueSensor.get())
                                                               : static_cast<quorra::QuorraModule*>(m_rangeExtender.get());
    auto& latch = role == DeviceRole::BATTERY ? m_batteryHeartBeat : role == DeviceRole::TS ? m_tsHeartBeat : m_reHeartBeat;

    bool detected = module && module->isAppConnected();
    for (int i = 1; module && !detected && i <= row.detectionWaits; ++i) {
        awaitNext(latch, wait);
        detected = module->isAppConnected() || (i >= 4 && module->isConnected());
    }
    if (!detected) {
        if (automatic)
            return;
        // A missing torque sensor is an error only while the motor it hangs on answers.
        if (role != DeviceRole::TS || (m_motor && m_motor->isAppConnected()))
            fail(role, row.notDetected, FWUpdateResult::SKIPPED);
        else
            setResult(role, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::QuorraModule& m = *module;
    const Bundle bundle = getUpdateBundle();
    const auto type = m.getType();
    const quorra::FirmwareBundle::ModuleFirmware* firmware = bundle && type ? bundle->getModuleFirmware(*type) : nullptr;

    // The version the application is written over: seen before the module went into its
    // bootloader, or the running one when it still runs its application at the write.
    const auto running = [&m] {
        return m.isAppConnected() ? std::optional<std::int64_t>(versionOf(m)) : std::nullopt;
    };
    // The battery's motor is sent back to its application first; the battery has a time limit.
    const auto batteryBack = [&] {
        if (m_motor && m_motor->isConnected() && !m_motor->isAppConnected())
            m_motor->restart(false);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (m.isAppConnected())
                return true;
            if (m_stopRequest.load()
                || std::chrono::steady_clock::now() - start >= m_settings.timings.batteryReturnLimit)
                return false;
            awaitNext(latch, wait);
        }
    };
    bool bootloaderRead = false;
    std::optional<std::int64_t> from;
    followPlan(planInput(role, firmware, m), [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE: return false;
        case Kind::REFUSE_NO_FIRMWARE: fail(role, row.noFirmware, FWUpdateResult::SKIPPED); return false;
        case Kind::SKIP: setResult(role, FWUpdateResult::SKIPPED); return true;
        case Kind::AWAIT_UPDATER:
            awaitNext(latch, wait);
            if (hasStatus(m, quorra::DeviceStatus::BL_UPDATER))
                return true;
            fail(role, row.updaterNeeded);
            return false;
        case Kind::TEST_BOOTLOADER:
            if (!m.testBootloader()) {
                fail(role, row.corruptedBootloader);
                return false;
            }
            restartModule(m, true);
            awaitNext(latch, wait);
            return true;
        case Kind::READ_BOOTLOADER:
            from = running();
            bootloaderRead = true;
            if (!catchBootloader(m, latch, 0)) {
                fail(role, row.notActivated, FWUpdateResult::STOPPED);
                return false;
            }
            input.bootloaderVersion = versionOf(m);
            return true;
        case Kind::ONGOING:
            if (!bootloaderRead)
                from = running();
            setResult(role, FWUpdateResult::ONGOING);
            return true;
        case Kind::WRITE_APP: {
            if (role == DeviceRole::BATTERY && m_motor && m_motor->isAppConnected()) {
                m_motor->restart(true);
                awaitNext(m_motorHeartBeat, m_settings.timings.motorToBootloaderWait);
            }
            if (m.isAppConnected())
                from = versionOf(m);
            if (!catchBootloader(m, latch, 0)) {
                fail(role, row.notActivated, FWUpdateResult::STOPPED);
                return false;
            }
            setState(row.writing);
            ProgressRelay relay(*this, role, step.offset, step.weight, step.last);
            const auto& app = firmware->getAppEntry();
            const QByteArray image = imageOf(app);
            if (!m.flashFirmware(bytesOf(image), &relay, false, {})) {
                addUpdateLog(*app, from, false);
                fail(role, row.appFailed);
                return false;
            }
            const bool back = role == DeviceRole::BATTERY ? batteryBack() : awaitApplication(m, latch, 4);
            addUpdateLog(*app, from, back);
            if (!back)
                fail(role, row.appFailed);
            return back;
        }
        case Kind::PASS: setResult(role, FWUpdateResult::PASSED); return true;
        default: return false; // not in the plans of these modules
        }
    });
}


// ---- display -----------------------------------------------------------------------------------

bool QorFWUpdater::awaitDisplayBootloader(bool announce)
{
    quorra::display::Display& display = *m_display;
    m_bootloaderWait.store(true);
    struct Clear
    {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
    } clear{m_bootloaderWait};
    if (announce)
        setState(State::WAITING_DISPLAY_BOOTLOADER);
    while (!display.isBootloaderConnected() && !m_stopRequest.load()) {
        if (display.isAppConnected()) {
            display.restart(true);
            pause(m_settings.timings.displayRestartPause);
        }
        pause(m_settings.timings.displayBootloaderPoll);
    }
    return display.isBootloaderConnected() && !m_stopRequest.load();
}

void QorFWUpdater::flashDisplay()
{
    using Kind = QorFlashPlan::Kind;
    constexpr DeviceRole R = DeviceRole::DISPLAY;
    if (refuseEmptyImage(R))
        return;
    const bool automatic = m_automatic.load();
    const auto& t = m_settings.timings;
    if (m_display && !m_display->isConnected()) {
        pause(t.heartBeatWait);
        m_display->updateConnected();
    }
    if (!m_display || !m_display->isConnected()) {
        if (automatic)
            return;
        fail(R, E::DISPLAY_NOT_DETECTED, FWUpdateResult::SKIPPED);
        return;
    }
    quorra::display::Display& display = *m_display;
    const auto type = display.getType();
    const std::optional<std::int64_t> from =
        display.isAppConnected() ? std::optional<std::int64_t>(versionOf(display)) : std::nullopt;
    const Bundle bundle = getUpdateBundle();
    const quorra::FirmwareBundle::ModuleFirmware* firmware =
        bundle && type ? bundle->getModuleFirmware(*type) : nullptr;
    QorFlashPlan::Input in = planInput(R, firmware, display);
    in.typeKnown = type.has_value();

    std::optional<std::int64_t> bootloaderFrom;
    const auto backAfterWrite = [&] { awaitNext(m_displayHeartBeat, t.displayReturnWait); };
    // A failed write: the error and result, then the display back to its application.
    const auto failWith = [&](E row) {
        fail(R, row);
        display.restart(false);
        backAfterWrite();
    };
    // One package (.dat and .bin) written through the serial bootloader.
    const auto write = [&](const QorFlashPlan::Step& step, const quorra::FirmwareBundle::FirmwareEntry& entry,
                           std::optional<std::int64_t> over, E failed) {
        setState(State::FLASHING_DISPLAY_FIRMWARE);
        const auto parts = parseZipFile(imageOf(entry));
        if (!parts.count(QStringLiteral("firmware")) || !parts.count(QStringLiteral("initPacket"))) {
            addUpdateLog(entry, over, false);
            failWith(E::BUNDLE_HAS_CORRUPTED_ENTRIES);
            return false;
        }
        ProgressRelay relay(*this, R, step.offset, step.weight, step.last);
        const bool ok = display.flashFirmware(bytesOf(parts.at(QStringLiteral("firmware"))),
                                              bytesOf(parts.at(QStringLiteral("initPacket"))), relay);
        addUpdateLog(entry, over, ok);
        if (!ok)
            failWith(failed);
        return ok;
    };
    const auto inBootloader = [&](bool announce) {
        if (awaitDisplayBootloader(announce))
            return true;
        fail(R, E::DISPLAY_BOOTLOADER_NOT_ACTIVATED, FWUpdateResult::STOPPED);
        return false;
    };

    followPlan(in, [&](const QorFlashPlan::Step& step, QorFlashPlan::Input& input) {
        switch (step.kind) {
        case Kind::LEAVE: return false;
        case Kind::REFUSE_UNKNOWN_TYPE: fail(R, E::DISPLAY_TYPE_NOT_DETERMINED, FWUpdateResult::SKIPPED); return false;
        case Kind::REFUSE_NO_FIRMWARE: fail(R, E::BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE, FWUpdateResult::SKIPPED); return false;
        case Kind::SKIP: setResult(R, FWUpdateResult::SKIPPED); return true;
        case Kind::ONGOING: setResult(R, FWUpdateResult::ONGOING); return true;
        case Kind::READ_BOOTLOADER: {
            if (!inBootloader(true))
                return false;
            // Its bootloader may take a moment to report a version.
            const auto firstReading = std::chrono::steady_clock::now();
            auto version = display.getBootloaderFWVersion();
            while ((!version || *version == 0) && std::chrono::steady_clock::now() - firstReading < t.displayVersionLimit) {
                pause(t.displayVersionPoll);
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
        case Kind::AWAIT_RETURN: backAfterWrite(); return true;
        case Kind::RESTART_APPLICATION: display.restart(false); return true;
        case Kind::PASS: setResult(R, FWUpdateResult::PASSED); return true;
        default: return false; // not in a display's plans
        }
    });
}

// ---- end of a run ------------------------------------------------------------------------------

void QorFWUpdater::onSuccess()
{
    endRun(FWUpdaterSupport::RunEnd::SUCCEEDED);
}

void QorFWUpdater::onFail()
{
    endRun(FWUpdaterSupport::RunEnd::FAILED);
}

void QorFWUpdater::onInterrupted()
{
    endRun(FWUpdaterSupport::RunEnd::INTERRUPTED);
}

void QorFWUpdater::endRun(FWUpdaterSupport::RunEnd end)
{
    FWUpdaterSupport::endRun<State>(
        end, *this, getConsole(), [this](State state) { setState(state); }, [this] { goToIdle(); });
}

void QorFWUpdater::goToIdle()
{
    const FWUpdaterSupport::ActiveRelease release(m_active);

    QorFWUpdateReport final(now());
    QString reportId;
    {
        std::lock_guard lock(m_mutex);
        final.results = m_updateLog;
        reportId = m_currentReport.getReportId();
    }
    final.errors = getAllErrors();

    const auto caller = getCaller();
    if (caller && !caller->isCloudReporter()) {
        const auto collect = [&final] {
            final.bike = data::QorBikeReport::collectBikeData();
            final.header = data::GantrelReport();
            return final.toJSONString();
        };
        if (!FWUpdaterSupport::sendReport(REPORT_PROCESS_CODE, reportId, collect, m_settings.uploader,
                                          m_settings.runAsync, getConsole())) {
            final.bike.reset();
            final.header.reset();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_currentReport = final;
    }
    // Modules left outside their application go back to it; the torque sensor only while the
    // motor runs its application.
    try {
        if (m_battery && outsideApplication(*m_battery))
            m_battery->restart(false);
        if (m_motor && outsideApplication(*m_motor))
            m_motor->restart(false);
        else if (m_motor && m_motor->isAppConnected() && m_torqueSensor && outsideApplication(*m_torqueSensor))
            m_torqueSensor->restart(false);
        if (m_display && outsideApplication(*m_display))
            m_display->restart(false);
    } catch (const std::exception& e) {
        log(QStringLiteral("Restarting the modules failed: ") + FWUpdaterSupport::what(e), LOG_LEVEL::ERROR);
    }
    for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
             m_motor.get(), m_display.get(), m_torqueSensor.get(), m_battery.get(), m_rangeExtender.get()})
        if (module)
            module->removeAllSubscribers(this);
    QorFirmwareBundleSource::startOnlineCheck();
    setState(State::IDLE);
    {
        std::lock_guard lock(m_mutex);
        m_caller.reset();
    }
    m_downgrade.store(false);
    m_writeBack.reset();
    m_configDeleted.store(false);
}

// ---- state -------------------------------------------------------------------------------------

void QorFWUpdater::setState(State state)
{
    if (m_state.exchange(state) == state)
        return;
    if (auto caller = getCaller())
        caller->handleUpdaterState(state);
    fireChanged();
}

void QorFWUpdater::reportUniqueError(QorFWUpdateError::E row, const QStringList& details)
{
    ProcessBase::reportUniqueError(QorFWUpdateError(row, details));
}

void QorFWUpdater::fail(DeviceRole role, QorFWUpdateError::E row, FWUpdateResult result)
{
    // The error goes first, so that whoever sees the module's end result also finds its error.
    // It ended the module's work, whatever its level.
    reportEndingError(QorFWUpdateError(row));
    setResult(role, result);
}

QorFWUpdater::ModuleReport QorFWUpdater::moduleFor(quorra::ModuleType moduleType) const
{
    ModuleReport report;
    report.role = quorra::ModuleTypes::role(moduleType);
    const quorra::QuorraModule* module = nullptr;
    switch (report.role) {
    case DeviceRole::MOTOR: module = m_motor.get(); break;
    case DeviceRole::DISPLAY: module = m_display.get(); break;
    case DeviceRole::TS: module = m_torqueSensor.get(); break;
    case DeviceRole::BATTERY: module = m_battery.get(); break;
    case DeviceRole::RANGE_EXTENDER: module = m_rangeExtender.get(); break;
    default: break;
    }
    report.present = module && module->isConnected();
    if (report.present)
        report.reportedType = module->getType();
    return report;
}

QorFWUpdater::Results QorFWUpdater::getResults() const
{
    std::lock_guard lock(m_mutex);
    return m_results;
}

QorFWUpdater::FWUpdateResult QorFWUpdater::getResult(DeviceRole role) const
{
    std::lock_guard lock(m_mutex);
    return FWUpdaterSupport::resultOf(m_results, role);
}

void QorFWUpdater::setResult(DeviceRole role, FWUpdateResult result)
{
    std::lock_guard lock(m_mutex);
    m_results[role] = result;
}

void QorFWUpdater::replaceResult(DeviceRole role, FWUpdateResult from, FWUpdateResult to)
{
    std::lock_guard lock(m_mutex);
    FWUpdaterSupport::replaceResult(m_results, role, from, to);
}

std::vector<QorFWUpdater::UpdateLog> QorFWUpdater::getUpdateLog() const
{
    std::lock_guard lock(m_mutex);
    return m_updateLog;
}

QorFWUpdateReport QorFWUpdater::getCurrentReport() const
{
    std::lock_guard lock(m_mutex);
    return m_currentReport;
}

std::shared_ptr<QorFirmwareUpdateCaller> QorFWUpdater::getCaller() const
{
    std::lock_guard lock(m_mutex);
    return m_caller;
}

QorFWUpdater::Bundle QorFWUpdater::getUpdateBundle() const
{
    std::lock_guard lock(m_mutex);
    return m_updateBundle;
}

void QorFWUpdater::setUpdateBundle(Bundle bundle)
{
    std::lock_guard lock(m_mutex);
    m_updateBundle = std::move(bundle);
}

void QorFWUpdater::setOnlineCheckStarter(std::function<void()> starter)
{
    QorFirmwareBundleSource::setOnlineCheckStarter(std::move(starter));
}

void QorFWUpdater::setReleaseHistory(std::shared_ptr<quorra::FirmwareHistory> history)
{
    m_source.setReleaseHistory(std::move(history));
}

QDateTime QorFWUpdater::now() const
{
    return m_settings.clock ? m_settings.clock() : QDateTime::currentDateTime();
}

// ---- online bundle ----------------------------------------------------------------------------

QorFWUpdater::Bundle QorFWUpdater::getOnlineBundle()
{
    return m_source.getOnlineBundle();
}

void QorFWUpdater::setOnlineBundle(Bundle bundle)
{
    m_source.setOnlineBundle(std::move(bundle));
}

void QorFWUpdater::checkForFWUpdate()
{
    m_source.checkForFWUpdate();
}

void QorFWUpdater::fetchAllBundles()
{
    m_source.fetchAllBundles();
}

std::optional<QString> QorFWUpdater::webServiceProblem() const
{
    return m_source.webServiceProblem();
}

std::optional<std::filesystem::path> QorFWUpdater::checkCashedFW(const std::optional<QString>& hash) const
{
    return m_source.checkCashedFW(hash);
}

std::optional<std::filesystem::path> QorFWUpdater::checkCashedManifest(const std::optional<QString>& hash) const
{
    return m_source.checkCashedManifest(hash);
}

QString QorFWUpdater::createSha1(const std::filesystem::path& file)
{
    return QorFirmwareBundleSource::createSha1(file);
}

QString QorFWUpdater::createSha1(const QByteArray& bytes)
{
    return QorFirmwareBundleSource::createSha1(bytes);
}

std::optional<QByteArray> QorFWUpdater::manifestCacheText(const QString& manifestText)
{
    return QorFirmwareBundleSource::manifestCacheText(manifestText);
}

QorFWUpdater::Bundle QorFWUpdater::downloadBundle(const quorra::FirmwareBundle& manifestBundle)
{
    // The download's progress and end go to the run's caller.
    QorFirmwareBundleSource::DownloadWatch watch;
    watch.progress = [this](double fraction) {
        if (auto caller = getCaller())
            caller->handleFirmwareDownloadProgress(fraction);
    };
    watch.result = [this](bool success) {
        if (auto caller = getCaller())
            caller->handleFirmwareDownloadResult(success);
    };
    return m_source.downloadBundle(manifestBundle, watch);
}

// ---- intake ------------------------------------------------------------------------------------

QByteArray QorFWUpdater::parseBinFile(const std::filesystem::path& file)
{
    return QorFirmwareBundleSource::parseBinFile(file);
}

std::map<QString, QByteArray> QorFWUpdater::parseZipFile(const QByteArray& package)
{
    return QorFirmwareBundleSource::parseZipFile(package);
}

void QorFWUpdater::checkBundle()
{
    Bundle bundle = getUpdateBundle();
    if (bundle && bundle->isOnlyManifest()) {
        const auto& path = bundle->getFwDownloadPath();
        if (!path || path->isEmpty()) {
            reportUniqueError(E::ONLINE_BUNDLE_OUTDATED);
        } else {
            setState(State::DOWNLOADING_BUNDLE);
            bundle = downloadBundle(*bundle);
            setOnlineBundle(bundle);
            setUpdateBundle(bundle);
        }
    }
    if (!bundle || bundle->isOnlyManifest()) {
        reportUniqueError(E::ONLINE_BUNDLE_OUTDATED);
        return;
    }
    if (!bundle->isValid() || bundle->isNotCompatible())
        reportUniqueError(E::INVALID_BUNDLE);
}

} // namespace gantrel::core::process::FWUpdate
