#include "core/process/quorra/FWUpdate/QorFWUpdater.h"

#include "core/process/FWUpdate/FWUpdaterSupport.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "core/process/quorra/FWUpdate/QorFlashPlan.h"
#include "core/process/quorra/FWUpdate/QorModuleFlasher.h"
#include "core/process/FunctionStep.h"
#include "quorra/FirmwareHistory.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/NativeUtils.h"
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
    : QorProcessBase(nullptr)
    , m_settings(std::move(settings))
    , m_source(sourceSettings(m_settings, [this](const QString& line, LOG_LEVEL level) { log(line, level); }))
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
    steps.push_back(
        std::make_unique<FunctionStep>(STEP_IDLE_START, QStringLiteral("IDLE START"), [this] { goToAction(); }));
    steps.push_back(std::make_unique<FunctionStep>(STEP_CHECKING_BUNDLE, QStringLiteral("CHECKING BUNDLE"),
                                                   [this] { checkBundle(); }));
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
    steps.push_back(
        moduleStep(STEP_FLASHING_DISPLAY, "FLASHING DISPLAY", DeviceRole::DISPLAY, &QorFWUpdater::flashDisplay));
    steps.push_back(
        moduleStep(STEP_FLASHING_BATTERY, "FLASHING BATTERY", DeviceRole::BATTERY, &QorFWUpdater::flashBattery));
    steps.push_back(moduleStep(STEP_FLASHING_MOTOR, "FLASHING MOTOR", DeviceRole::MOTOR, &QorFWUpdater::flashMotor));
    steps.push_back(moduleStep(STEP_FLASHING_TORQUE_SENSOR, "FLASHING TORQUE SENSOR", DeviceRole::TS,
                               &QorFWUpdater::flashTorqueSensor));
    steps.push_back(moduleStep(STEP_FLASHING_RANGE_EXTENDER, "FLASHING RANGE EXTENDER", DeviceRole::RANGE_EXTENDER,
                               &QorFWUpdater::flashRangeExtender));
    steps.push_back(std::make_unique<FunctionStep>(STEP_IDLE_STOP, QStringLiteral("IDLE STOP"),
                                                   [this] { setState(State::FINISHED); }));
    return steps;
}

void QorFWUpdater::log(const QString& line, LOG_LEVEL level)
{
    const auto& console = getConsole();
    if (!console)
        return;
    switch (level) {
    case LOG_LEVEL::ERROR:
        console->debugError(line);
        break;
    case LOG_LEVEL::WARNING:
        console->debugWarning(line);
        break;
    default:
        console->debugMessage(line);
        break;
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
    const std::array<std::pair<std::int32_t, bool>, 5> chosen{{{STEP_FLASHING_DISPLAY, display},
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
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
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
    const auto watchHeartBeat = [this](quorra::QuorraModule* module,
                                       utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch) {
        if (module)
            module->registerSubscriber<quorra::HeartBeat>(
                this, module->getHeartBeatProperty(), [&latch](const quorra::HeartBeat& beat) { latch.release(beat); });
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
            if (*entry && QorModuleFlasher::imageOf(*entry).isEmpty()) {
                fail(role, failed);
                return true;
            }
        }
    }
    return false;
}

// ---- bootloader capture and downgrade actions ---------------------------------------------------

bool QorFWUpdater::catchBootloader(quorra::QuorraModule& module,
                                   utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch, std::int64_t limitMs)
{
    const auto type = module.getType();
    switch (type ? quorra::ModuleTypes::role(*type) : module.getRole()) {
    case DeviceRole::MOTOR:
        setState(State::WAITING_MOTOR_BOOTLOADER);
        break;
    case DeviceRole::TS:
        setState(State::WAITING_TS_BOOTLOADER);
        break;
    case DeviceRole::BATTERY:
        setState(State::WAITING_BATTERY_BOOTLOADER);
        break;
    case DeviceRole::RANGE_EXTENDER:
        setState(State::WAITING_RE_BOOTLOADER);
        break;
    default:
        break;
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
        if (module.isConnected() && !QorModuleFlasher::hasStatus(module, quorra::DeviceStatus::IN_BOOTLOADER_MODE)) {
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
    return QorModuleFlasher(*this).handlePreDowngrade();
}

void QorFWUpdater::handlePostDowngrade()
{
    QorModuleFlasher(*this).handlePostDowngrade();
}

void QorFWUpdater::restoreAfterDeletion()
{
    if (m_configDeleted.load())
        handlePostDowngrade();
}

// ---- motor -------------------------------------------------------------------------------------

void QorFWUpdater::flashMotor()
{
    QorModuleFlasher(*this).flashMotorSteps();
    // Once the configuration flash was deleted the saved settings go back whenever the motor
    // step ends without a stop of the worker, also after a failed or refused write.
    if (m_configDeleted.load()) {
        restoreAfterDeletion();
        setState(State::FLASHING_MOTOR_FIRMWARE);
    }
}

// ---- battery, range extender, torque sensor ----------------------------------------------------

void QorFWUpdater::flashBattery()
{
    QorModuleFlasher(*this).flashCanModule(DeviceRole::BATTERY);
}
void QorFWUpdater::flashTorqueSensor()
{
    QorModuleFlasher(*this).flashCanModule(DeviceRole::TS);
}
void QorFWUpdater::flashRangeExtender()
{
    QorModuleFlasher(*this).flashCanModule(DeviceRole::RANGE_EXTENDER);
}

// ---- display -----------------------------------------------------------------------------------

void QorFWUpdater::flashDisplay()
{
    QorModuleFlasher(*this).flashDisplay();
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
    case DeviceRole::MOTOR:
        module = m_motor.get();
        break;
    case DeviceRole::DISPLAY:
        module = m_display.get();
        break;
    case DeviceRole::TS:
        module = m_torqueSensor.get();
        break;
    case DeviceRole::BATTERY:
        module = m_battery.get();
        break;
    case DeviceRole::RANGE_EXTENDER:
        module = m_rangeExtender.get();
        break;
    default:
        break;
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
