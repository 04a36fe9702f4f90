#include "core/process/quorra/motorflashfix/QorMotorFlashFix.h"

#include "core/process/FunctionStep.h"
#include "core/process/ProcessReportUpload.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/quorra/motorflashfix/FlashFixLegalization.h"
#include "core/process/quorra/motorflashfix/FlashFixWriteSet.h"
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "core/process/quorra/motorflashfix/Report.h"
#include "quorra/FirmwareType.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/bike/BikeRecoveryService.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/ThisThread.h"

#include <QRandomGenerator>

#include <array>

namespace gantrel::core::process::motorflashfix {

using quorra::HeartBeat;
using quorra::ModuleState;
using quorra::motor::FlashState;
using quorra::motor::MotorFlashStatus;
using quorra::motor::parameters::MotorParameter;
using quorra::parameters::Parameters;
using quorra::parameters::Writer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Debug lines through the process's console; none before the program has installed one.
void debugError(const std::shared_ptr<utility::OutputConsole>& console, const QString& text)
{
    if (console)
        console->debugError(text);
}

void debugWarning(const std::shared_ptr<utility::OutputConsole>& console, const QString& text)
{
    if (console)
        console->debugWarning(text);
}

// The class-wide wait points: one run at a time waits on them.
struct WaitPoints
{
    utility::RepeatableCountDownLatch<HeartBeat> motorHeartBeat;
    utility::RepeatableCountDownLatch<MotorFlashStatus> flashStatus;
    utility::RepeatableCountDownLatch<bool> consent;
    utility::RepeatableCountDownLatch<bool> updaterFinished;
    utility::RepeatableCountDownLatch<Parameters> motorParameters;
    utility::RepeatableCountDownLatch<bool> displaySerialRead;
    utility::RepeatableCountDownLatch<bool> torqueSensorId;
    utility::RepeatableCountDownLatch<bool> displayUp;
    utility::RepeatableCountDownLatch<bool> torqueSensorUp;
};

WaitPoints& waits()
{
    static WaitPoints points;
    return points;
}

std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<QorMotorFlashFix>& instance()
{
    static std::shared_ptr<QorMotorFlashFix> made;
    return made;
}

constexpr std::array<const char*, 6> kStateNames{
    "IDLE", "RUNNING", "WAITING_USER_CONSENT", "FIRMWARE_UPDATE", "APPLYING_FIX", "ATTEMPT_AUTOMATIC_RECOVERY"};

// A wait that passes a stop on; a zero bound must not turn into an endless wait.
template <typename T>
std::optional<T> await(utility::RepeatableCountDownLatch<T>& latch, milliseconds limit)
{
    return latch.awaitResultInterruptible(std::max(limit, milliseconds(1)));
}

// A wait that ends early and quietly when the run is stopped.
template <typename T>
std::optional<T> awaitQuietly(utility::RepeatableCountDownLatch<T>& latch, milliseconds limit)
{
    return latch.awaitResult(std::max(limit, milliseconds(1)));
}

bool insideWindow(std::int64_t fwVersion)
{
    return fwVersion >= MotorFlashStatus::FW_VERSION_1_6() && fwVersion <= MotorFlashStatus::FW_VERSION_1_8();
}

bool worthSaving(double speed)
{
    return speed > 0.0 && speed != QorMotorFlashFix::DefaultMaxSpeed;
}

bool inAnyMode(const quorra::QuorraModule& module)
{
    const ModuleState state = module.getState();
    return state == ModuleState::APP_CONNECTED || state == ModuleState::BL_CONNECTED
           || state == ModuleState::TEST_CONNECTED;
}

QString randomCharacters(int count)
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString out;
    for (int i = 0; i < count; ++i)
        out.append(QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof(kAlphabet) - 1))]));
    return out;
}

QString motorVersionText(std::int64_t packed)
{
    return quorra::VersionUtil::parseVersion(quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP,
                                             static_cast<std::uint64_t>(packed));
}

const std::int64_t& firmware15()
{
    static const std::int64_t version = static_cast<std::int64_t>(quorra::VersionUtil::constructVersion(
        quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, QStringLiteral("1.5")));
    return version;
}

} // namespace

QString QorMotorFlashFix::toString(State state)
{
    return QString::fromLatin1(kStateNames[static_cast<std::size_t>(state)]);
}

// ---- instance ------------------------------------------------------------------------------------

std::shared_ptr<QorMotorFlashFix> QorMotorFlashFix::getInstance()
{
    std::lock_guard lock(instanceMutex());
    if (!instance())
        instance() = ProcessBase::create<QorMotorFlashFix>(Settings());
    return instance();
}

std::shared_ptr<QorMotorFlashFix> QorMotorFlashFix::replaceInstance(Settings settings)
{
    std::shared_ptr<QorMotorFlashFix> previous;
    std::shared_ptr<QorMotorFlashFix> made = ProcessBase::create<QorMotorFlashFix>(std::move(settings));
    {
        std::lock_guard lock(instanceMutex());
        previous = std::exchange(instance(), made);
    }
    if (previous) {
        previous->destroy();
        previous->shutDown();
    }
    return made;
}

QorMotorFlashFix::QorMotorFlashFix(Settings settings) : QorProcessBase(nullptr), m_settings(std::move(settings))
{
    try {
        m_fixBundle = m_settings.fixBundle
                          ? m_settings.fixBundle()
                          : std::make_shared<const quorra::FirmwareBundle>(quorra::FirmwareBundle::getFixMotorBundle());
    } catch (const std::exception& e) {
        // Without the fix bundle a forbidden motor stays disabled; the run reports the failed flash.
        debugError(getConsole(), QStringLiteral("Motor fix bundle not available: ") + QString::fromUtf8(e.what()));
    }
    setQuiet(true);
}

QorMotorFlashFix::~QorMotorFlashFix()
{
    shutDown();
    removeSubscriptions();
}

// ---- the main window's side ---------------------------------------------------------------------

void QorMotorFlashFix::setProgressNotifier(std::shared_ptr<utility::ProgressNotifier> notifier)
{
    std::lock_guard lock(m_mutex);
    m_progressNotifier = std::move(notifier);
}

void QorMotorFlashFix::setInitialSnapshot(const MotorFlashStatus& status)
{
    std::lock_guard lock(m_mutex);
    m_initial = status;
}

void QorMotorFlashFix::setCurrentSnapshot(const MotorFlashStatus& status)
{
    std::lock_guard lock(m_mutex);
    m_current = status;
}

std::optional<MotorFlashStatus> QorMotorFlashFix::getInitialSnapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_initial;
}

std::optional<MotorFlashStatus> QorMotorFlashFix::getCurrentSnapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void QorMotorFlashFix::answerConsent(bool yes)
{
    waits().consent.release(yes);
}

QorMotorFlashFix::Bundle QorMotorFlashFix::getFurtherUpdateBundle() const
{
    std::lock_guard lock(m_mutex);
    return m_furtherUpdateBundle;
}

std::optional<FWUpdate::QorFWUpdateReport> QorMotorFlashFix::getUpdateReport() const
{
    std::lock_guard lock(m_mutex);
    return m_updateReport;
}

QString QorMotorFlashFix::getDriveUnitIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_driveUnitIdentifier;
}

std::optional<QString> QorMotorFlashFix::getTorqueSensorHardwareId() const
{
    std::lock_guard lock(m_mutex);
    return m_tsHardwareId;
}

std::optional<QString> QorMotorFlashFix::getDisplaySerialNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_displaySerial;
}

MotorFlashStatus QorMotorFlashFix::initial() const
{
    std::lock_guard lock(m_mutex);
    return *m_initial;
}

MotorFlashStatus QorMotorFlashFix::current() const
{
    std::lock_guard lock(m_mutex);
    return *m_current;
}

// ---- the firmware updater's caller --------------------------------------------------------------

void QorMotorFlashFix::handleDeviceProgress(quorra::DeviceRole role, double fraction)
{
    if (role != quorra::DeviceRole::MOTOR)
        return;
    std::shared_ptr<utility::ProgressNotifier> notifier;
    {
        std::lock_guard lock(m_mutex);
        notifier = m_progressNotifier;
    }
    if (notifier)
        notifier->updateProgress(fraction);
}

void QorMotorFlashFix::handleDeviceResult(quorra::DeviceRole role, bool success)
{
    if (role != quorra::DeviceRole::MOTOR)
        return;
    std::shared_ptr<utility::ProgressNotifier> notifier;
    {
        std::lock_guard lock(m_mutex);
        notifier = m_progressNotifier;
    }
    if (notifier)
        notifier->updateFinished(success);
}

void QorMotorFlashFix::handleUpdaterState(FWUpdate::QorFWUpdater::State state)
{
    if (state == FWUpdate::QorFWUpdater::State::IDLE)
        waits().updaterFinished.release(true);
}

// ---- process hooks ------------------------------------------------------------------------------

std::vector<std::unique_ptr<ProcessStep>> QorMotorFlashFix::createSteps()
{
    std::vector<std::unique_ptr<ProcessStep>> steps;
    steps.push_back(std::make_unique<FunctionStep>(0, QStringLiteral(" "), [this] { fix(); }));
    return steps;
}

void QorMotorFlashFix::log(const QString&, LOG_LEVEL) {}
void QorMotorFlashFix::onCreate()
{
    setState(State::IDLE);
}
void QorMotorFlashFix::onDestroy() {}
void QorMotorFlashFix::onFail()
{
    goToIdle();
}
void QorMotorFlashFix::onInterrupted()
{
    goToIdle();
}
void QorMotorFlashFix::onSuccess()
{
    goToIdle();
}

void QorMotorFlashFix::setState(State state)
{
    if (m_state.exchange(state) != state)
        fireChanged();
}

void QorMotorFlashFix::goToIdle()
{
    removeSubscriptions();
    setState(State::IDLE);
}

void QorMotorFlashFix::removeSubscriptions()
{
    for (quorra::QuorraModule* module :
         {static_cast<quorra::QuorraModule*>(m_motor.get()), static_cast<quorra::QuorraModule*>(m_torqueSensor.get()),
          static_cast<quorra::QuorraModule*>(m_display.get())}) {
        if (module)
            module->removeAllSubscribers(this);
    }
}

void QorMotorFlashFix::report(E error)
{
    reportUniqueError(QorMotorFlashFixError(error));
}

std::shared_ptr<FWUpdate::QorFWUpdater> QorMotorFlashFix::updater() const
{
    return m_settings.updater ? m_settings.updater() : FWUpdate::QorFWUpdater::getInstance();
}

// ---- the run ------------------------------------------------------------------------------------

void QorMotorFlashFix::initVariables()
{
    std::optional<QString> hardwareId;
    if (m_torqueSensor && m_torqueSensor->isAppConnected())
        hardwareId = m_torqueSensor->getHardwareID();
    std::optional<QString> displaySerial;
    if (m_display && m_display->isAppConnected())
        displaySerial = m_display->getSerialNumber();
    QString identifier;
    if (hardwareId) {
        identifier = QStringLiteral("TS-") + *hardwareId;
    } else if (const auto serial = m_motor ? m_motor->getSerialNumber() : std::nullopt) {
        identifier = QStringLiteral("DU-") + *serial;
    } else {
        const QString random = m_settings.randomText ? m_settings.randomText() : randomCharacters(8);
        identifier = QStringLiteral("RAN") + random.toUpper();
    }
    std::lock_guard lock(m_mutex);
    m_tsHardwareId = hardwareId;
    m_displaySerial = displaySerial;
    m_driveUnitIdentifier = identifier;
    m_furtherUpdateBundle.reset();
    m_updateReport.reset();
    m_updateAttempted.store(false);
    m_userDeclined.store(false);
}

void QorMotorFlashFix::fix()
{
    if (!m_motor || !getInitialSnapshot() || !getCurrentSnapshot()) {
        debugError(getConsole(), QStringLiteral("Motor flash fix started without a motor flash status"));
        return;
    }
    setState(State::RUNNING);
    initVariables();
    subscribe();
    learnTorqueSensorId();
    classify();
    saveSpeeds(getDriveUnitIdentifier());

    const MotorFlashStatus first = initial();
    const bool healthy = !insideWindow(first.fwVersion()) && !first.flashErased()
                         && current().flashState() != FlashState::INTACT_DISABLED;
    if (!healthy) {
        if (insideWindow(first.fwVersion()))
            handleForbiddenFirmware();
        if (first.flashErased() && !insideWindow(current().fwVersion()))
            recoverAutomatically();
        else if (current().flashState() == FlashState::INTACT_DISABLED && !insideWindow(current().fwVersion()))
            reEnable();
        findFurtherUpdate();
    }
    correctOemWheel();
    sendReport();
    removeSubscriptions();
}

void QorMotorFlashFix::subscribe()
{
    // A new subscription is handed the key's last value at once, which may stem from a module of
    // an earlier bike; the run takes only what the modules publish from now on.
    m_subscribing.store(true);
    struct Done
    {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done{m_subscribing};
    WaitPoints& w = waits();
    if (m_display) {
        m_display->registerSubscriber<Parameters>(
            this, quorra::display::DisplayProperty::PARAMETERS(), [this, &w](const Parameters& set) {
                if (m_subscribing.load())
                    return;
                const auto value =
                    Parameters::getReadValue(set, &quorra::display::parameters::DisplayParameter::SERIAL_NUMBER);
                if (const QString* serial = std::get_if<QString>(&value)) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_displaySerial = *serial;
                    }
                    w.displaySerialRead.release(true);
                }
            });
        m_display->registerSubscriber<HeartBeat>(this, quorra::display::DisplayProperty::HEART_BEAT(),
                                                 [this, &w](const HeartBeat&) {
                                                     if (!m_subscribing.load() && m_display->isAppConnected())
                                                         w.displayUp.release(true);
                                                 });
    }
    if (m_torqueSensor) {
        m_torqueSensor->registerSubscriber<quorra::torquesensor::TSParametersMS>(
            this, quorra::torquesensor::TSProperty::PARAMETERS_MS(),
            [this, &w](const quorra::torquesensor::TSParametersMS& set) {
                if (m_subscribing.load())
                    return;
                if (const auto id = set.getHardwareID())
                    takeHardwareId(*id);
                w.torqueSensorId.release(true);
            });
        m_torqueSensor->registerSubscriber<HeartBeat>(this, quorra::torquesensor::TSProperty::HEART_BEAT(),
                                                      [this, &w](const HeartBeat&) {
                                                          if (!m_subscribing.load() && m_torqueSensor->isAppConnected())
                                                              w.torqueSensorUp.release(true);
                                                      });
    }
    m_motor->registerSubscriber<HeartBeat>(this, quorra::motor::MotorProperty::HEART_BEAT(),
                                           [this, &w](const HeartBeat& beat) {
                                               if (!m_subscribing.load())
                                                   w.motorHeartBeat.release(beat);
                                           });
    m_motor->registerSubscriber<ModuleState>(this, m_motor->getConnectivityProperty(),
                                             [this, &w](const ModuleState& state) {
                                                 if (!m_subscribing.load() && state == ModuleState::DISCONNECTED)
                                                     w.consent.release(false);
                                             });
    m_motor->registerSubscriber<Parameters>(this, quorra::motor::MotorProperty::PARAMETERS(),
                                            [this, &w](const Parameters& set) {
                                                if (!m_subscribing.load())
                                                    w.motorParameters.release(set);
                                            });
    m_motor->registerSubscriber<MotorFlashStatus>(this, quorra::motor::MotorProperty::FLASH_STATUS(),
                                                  [this, &w](const MotorFlashStatus& status) {
                                                      if (m_subscribing.load())
                                                          return;
                                                      setCurrentSnapshot(status);
                                                      w.flashStatus.release(status);
                                                  });
}

void QorMotorFlashFix::takeHardwareId(const QString& hardwareId)
{
    QString identifier;
    {
        std::lock_guard lock(m_mutex);
        if (m_tsHardwareId == hardwareId)
            return;
        m_tsHardwareId = hardwareId;
        m_driveUnitIdentifier = QStringLiteral("TS-") + hardwareId;
        identifier = m_driveUnitIdentifier;
    }
    saveSpeeds(identifier);
}

void QorMotorFlashFix::saveSpeeds(const QString& identifier)
{
    const MotorFlashStatus first = initial();
    if (worthSaving(first.maxSpeedOEM()) || worthSaving(first.maxSpeed()))
        LocalFlashReport::saveMaxSpeed(identifier, first.maxSpeedOEM(), first.maxSpeed());
}

void QorMotorFlashFix::learnTorqueSensorId()
{
    if (getTorqueSensorHardwareId() || !m_torqueSensor)
        return;
    (void)await(waits().torqueSensorId, m_settings.timings.tsIdWait);
    if (getTorqueSensorHardwareId() || !m_torqueSensor->isAppConnected())
        return;
    // The answer comes back through the parameter-set subscription.
    const auto readId = [this] {
        quorra::torquesensor::TSParametersMS set(quorra::torquesensor::TSParametersMS::toRead().hardwareID().build());
        try {
            return m_torqueSensor->readParameters(set);
        } catch (const utility::InterruptedError&) {
            throw;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (!readId())
        readId();
}

void QorMotorFlashFix::classify()
{
    const MotorFlashStatus first = initial();
    if (first.flashState() != FlashState::NA)
        return;
    FlashState state = FlashState::INTACT;
    if (first.maxSpeedOEM() == 0.0 || first.maxSpeed() == 0.0)
        state = first.flashErased() ? FlashState::ERASED_DISABLED : FlashState::INTACT_DISABLED;
    else if (first.flashErased())
        state = first.wheelLengthOEM() == 2000 && insideWindow(first.fwVersion()) ? FlashState::ERASED
                                                                                  : FlashState::ERASED_LEGALIZED;
    writeState(state);
}

void QorMotorFlashFix::writeState(FlashState state)
{
    if (!m_motor->writeFlashState(state))
        debugWarning(getConsole(), QStringLiteral("Motor flash state not confirmed: ") + quorra::motor::toString(state));
    refreshFlashStatus();
}

void QorMotorFlashFix::handleForbiddenFirmware()
{
    const bool erased = initial().flashErased();
    bool complete = false;
    const std::optional<Parameters> backup = backUpFlash(&complete);
    if (!restoreAndLegalize(std::nullopt)) {
        bool disabled = false;
        if (backup && complete) {
            deleteFlash();
            disabled = restoreAndLegalize(backup);
        } else {
            // An incomplete backup cannot replace what a deletion would destroy.
            disabled = restoreAndLegalize(std::nullopt);
        }
        if (!disabled) {
            report(E::ERROR_WRITING_MOTOR_PARAMETERS);
            return;
        }
    }
    writeState(erased ? FlashState::ERASED_DISABLED : FlashState::INTACT_DISABLED);

    waits().consent.arm();
    setState(State::WAITING_USER_CONSENT);
    const std::optional<bool> answer = waits().consent.awaitResultInterruptible(milliseconds(0));
    if (!answer.value_or(false) || !m_motor->isAppConnected()) {
        m_userDeclined.store(true);
        report(E::USER_DECLINED_FIX);
        return;
    }
    m_updateAttempted.store(true);
    setState(State::FIRMWARE_UPDATE);
    if (!runFixUpdate())
        return;
    if (!await(waits().flashStatus, m_settings.timings.fixedStatusWait))
        refreshFlashStatus();
    if (restoreAndLegalize(backup))
        writeState(erased ? FlashState::ERASED_LEGALIZED : FlashState::INTACT);
    else
        report(E::ERROR_WRITING_MOTOR_PARAMETERS);
}

bool QorMotorFlashFix::awaitUpdaterIdle(FWUpdate::QorFWUpdater& updater)
{
    const auto end = Clock::now() + m_settings.timings.foreignRunLimit;
    while (updater.isBusy()) {
        if (Clock::now() >= end)
            return false;
        utility::ThisThread::sleepFor(m_settings.timings.foreignRunPoll);
    }
    return true;
}

bool QorMotorFlashFix::runFixUpdate()
{
    const std::shared_ptr<FWUpdate::QorFWUpdater> fwUpdater = updater();
    const auto type = m_motor->getType();
    const quorra::FirmwareBundle::FirmwareEntry* entry =
        m_fixBundle && type ? m_fixBundle->getFirmware(type, quorra::FirmwareType::APP) : nullptr;

    bool started = false;
    // A run of another caller is awaited within a bound; its end is seen on the updater's busy
    // flag, since only our own runs call us back.
    if (fwUpdater && entry && entry->getImage() && awaitUpdaterIdle(*fwUpdater)) {
        waits().updaterFinished.arm();
        const auto self = std::static_pointer_cast<QorMotorFlashFix>(shared_from_this());
        try {
            started = fwUpdater->start(std::static_pointer_cast<FWUpdate::QorFirmwareUpdateCaller>(self),
                                       *entry->getImage(), *type, quorra::FirmwareType::APP, entry->getVersion(), false);
        } catch (const utility::InterruptedError&) {
            throw;
        } catch (const std::exception& e) {
            debugError(getConsole(), QStringLiteral("Motor fix firmware not started: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!started) {
        // Another run still holds the updater, the updater ignored the start (a run began in
        // between) or there is nothing to flash: the motor stays disabled.
        report(E::FLASHING_FIX_FW_FAILED);
        return false;
    }
    // Our own run ends with its IDLE notice; the busy flag covers a notice that never comes.
    while (!waits().updaterFinished.awaitResultInterruptible(m_settings.timings.foreignRunPoll)) {
        if (!fwUpdater->isBusy())
            break;
    }
    setState(State::APPLYING_FIX);
    {
        std::lock_guard lock(m_mutex);
        m_updateReport = fwUpdater->getCurrentReport();
    }
    if (fwUpdater->getResult(quorra::DeviceRole::MOTOR) != FWUpdate::QorFWUpdater::FWUpdateResult::PASSED) {
        report(E::FLASHING_FIX_FW_FAILED);
        return false;
    }
    return true;
}

void QorMotorFlashFix::recoverAutomatically()
{
    setState(State::ATTEMPT_AUTOMATIC_RECOVERY);
    const auto began = Clock::now();
    learnTorqueSensorId();

    if (!getDisplaySerialNumber() && m_display) {
        if (!m_display->isAppConnected())
            (void)await(waits().displayUp, m_settings.timings.displayUpWait);
        if (!getDisplaySerialNumber() && m_display->isAppConnected()) {
            const auto readSerial = [this] {
                quorra::parameters::Reader reader;
                reader.add(quorra::display::parameters::DisplayParameter::SERIAL_NUMBER);
                Parameters set(std::move(reader));
                return m_display->readParameters(set);
            };
            if (!readSerial())
                readSerial();
        }
        if (!getDisplaySerialNumber())
            (void)await(waits().displaySerialRead, m_settings.timings.displaySerialWait);
    }

    const std::optional<QString> hardwareId = getTorqueSensorHardwareId();
    if (!hardwareId)
        return;
    QString displaySerial = getDisplaySerialNumber().value_or(QString());
    if (displaySerial == QStringLiteral("0000000000000000"))
        displaySerial.clear();
    const std::optional<Parameters> found =
        m_settings.recover ? m_settings.recover(*hardwareId, displaySerial)
                           : quorra::bike::BikeRecoveryService::getInstance().recover(*hardwareId, displaySerial);
    if (!found) {
        report(E::DB_NOT_READABLE);
        return;
    }
    Writer writer = found->getWriter() ? *found->getWriter() : Writer();
    const bool serial = writer.contains(MotorParameter::SERIAL_NUMBER);
    const bool oem = writer.contains(MotorParameter::BIKE_MAX_SPEED);
    if (serial || oem) {
        const MotorFlashStatus first = initial();
        if (oem && first.oem() == static_cast<quorra::bike::OEM>(4)) {
            const auto kept = [](std::int32_t wheel) { return wheel != 2496 && wheel != 2338 && wheel != 2000; };
            if (kept(first.wheelLengthOEM()))
                writer.add(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, first.wheelLengthOEM());
            if (kept(first.wheelLength()))
                writer.add(MotorParameter::WHEEL_CIRCUMFERENCE, first.wheelLength());
        }
        if (writeMotorParameters(Parameters(std::move(writer)))) {
            writeState(serial && oem ? FlashState::ERASED_FULLY_RECOVERED
                       : serial      ? FlashState::ERASED_MES_DATA_RECOVERED
                                     : FlashState::ERASED_OEM_DATA_RECOVERED);
        } else {
            report(E::ERROR_WRITING_MOTOR_PARAMETERS);
        }
        const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - began);
        if (spent < m_settings.timings.recoveryMinimum)
            utility::ThisThread::sleepFor(m_settings.timings.recoveryMinimum - spent);
    }
    if (oem) {
        refreshFlashStatus();
        return;
    }
    if (restoreAndLegalize(std::nullopt)) {
        if (!serial)
            m_motor->writeFlashState(FlashState::ERASED_LEGALIZED_NOT_RECOVERED);
    } else {
        report(E::ERROR_WRITING_MOTOR_PARAMETERS);
    }
    refreshFlashStatus();
}

void QorMotorFlashFix::reEnable()
{
    setState(State::ATTEMPT_AUTOMATIC_RECOVERY);
    if (restoreAndLegalize(std::nullopt))
        m_motor->writeFlashState(FlashState::INTACT);
    else
        report(E::ERROR_WRITING_MOTOR_PARAMETERS);
    refreshFlashStatus();
}

void QorMotorFlashFix::findFurtherUpdate()
{
    Bundle chosen;
    if (const std::shared_ptr<FWUpdate::QorFWUpdater> fwUpdater = updater()) {
        Bundle online = fwUpdater->getOnlineBundle();
        if (!online) {
            fwUpdater->checkForFWUpdate();
            online = fwUpdater->getOnlineBundle();
        }
        if (online && !online->isForbidden() && online->isValid() && !online->isNotCompatible())
            chosen = online;
    }
    if (!chosen)
        chosen = m_fixBundle;
    if (!chosen)
        return;

    bool yes = false;
    const auto ask = [&](const quorra::QuorraModule* module) {
        if (!yes && module && inAnyMode(*module) && module->canBeUpdatedWith(*chosen))
            yes = true;
    };
    ask(m_display.get());
    if (!m_motor->isAppConnected())
        (void)await(waits().motorHeartBeat, m_settings.timings.motorHeartBeatWait);
    ask(m_motor.get());
    ask(m_battery.get());
    if (m_torqueSensor && m_motor->isAppConnected() && !m_torqueSensor->isAppConnected())
        (void)await(waits().torqueSensorUp, m_settings.timings.tsUpWait);
    ask(m_torqueSensor.get());
    if (yes) {
        std::lock_guard lock(m_mutex);
        m_furtherUpdateBundle = chosen;
    }
}

void QorMotorFlashFix::correctOemWheel()
{
    const MotorFlashStatus now = current();
    if (!m_motor->isAppConnected() || now.oem() != static_cast<quorra::bike::OEM>(2)
        || now.wheelLengthOEM() != WrongOemWheelCircumference || !(now.maxSpeedOEM() > 0.0))
        return;
    Writer writer;
    writer.add(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, CorrectedOemWheelCircumference);
    writer.add(MotorParameter::WHEEL_CIRCUMFERENCE, CorrectedOemWheelCircumference);
    const Parameters set(std::move(writer));
    m_motor->writeParameters(set);
    if (writeMotorParameters(set)) {
        if (!initial().flashErased())
            m_motor->writeFlashState(FlashState::INTACT_CORRECTED_OEM_WRONG_DATA);
    } else if (getAllErrors().empty()) {
        report(E::ERROR_WRITING_MOTOR_PARAMETERS);
    }
    refreshFlashStatus();
}

void QorMotorFlashFix::sendReport()
{
    const MotorFlashStatus first = initial();
    const MotorFlashStatus last = current();
    if (first.cloudReported() && first.flashState() == last.flashState())
        return;
    std::optional<data::QorBikeReport> bike;
    try {
        bike = m_settings.bikeData ? m_settings.bikeData() : std::optional(data::QorBikeReport::collectBikeData());
    } catch (const utility::InterruptedError&) {
        throw;
    } catch (const std::exception& e) {
        debugWarning(getConsole(),
                     QStringLiteral("Bike data for the flash-fix report not collected: ") + QString::fromUtf8(e.what()));
    }
    const QString identifier = getDriveUnitIdentifier();
    auto report = std::make_shared<Report>(
        identifier, motorVersionText(first.fwVersion()), motorVersionText(last.fwVersion()), first.flashState(),
        last.flashState(), first.flashErased(), m_userDeclined.load(), m_updateAttempted.load(), first.wheelLength(),
        first.wheelLengthOEM(), first.maxSpeed(), first.maxSpeedOEM(), last.wheelLength(), last.wheelLengthOEM(),
        last.maxSpeed(), last.maxSpeedOEM(), getAllErrors(), getUpdateReport(), data::GantrelReport(), bike);
    const QString name = QStringLiteral("process_%1/v2.0/%2/%3.json")
                             .arg(PROCESS_CODE)
                             .arg(quorra::motor::toString(last.flashState()), identifier);
    const std::shared_ptr<quorra::motor::Motor> motor = m_motor;
    ProcessReportUpload::Report upload;
    upload.name = name;
    upload.makeContent = [report] { return report->toJSONString(); };
    upload.done = [report, motor](bool uploaded) {
        // The motor is marked as reported only once its record is on disk; otherwise the next
        // run reports again.
        if (LocalFlashReport::saveReport(*report, uploaded))
            motor->writeGantrelFlag(quorra::motor::GantrelFlag::FLASH_REPORTED, true);
        else
            utility::OutputConsole::error(
                QStringLiteral("The flash-fix record was not saved; the motor is not marked as reported"));
    };
    ProcessReportUpload::start(std::move(upload), m_settings.uploader, m_settings.runAsync);
}

// ---- the motor's configuration ------------------------------------------------------------------

void QorMotorFlashFix::refreshFlashStatus()
{
    if (!m_motor->isAppConnected())
        return;
    for (int request = 0; request < 3; ++request) {
        waits().flashStatus.arm();
        const std::shared_ptr<quorra::motor::Motor> motor = m_motor;
        ProcessReportUpload::run(m_settings.runAsync, [motor] { motor->readProductionData(); });
        if (await(waits().flashStatus, m_settings.timings.flashStatusWait))
            return;
    }
}

std::optional<Parameters> QorMotorFlashFix::backUpFlash(bool* complete)
{
    if (complete)
        *complete = false;
    const bool old = static_cast<std::int64_t>(m_motor->getRawFWVersion()) < firmware15();
    std::optional<Parameters> backup = FlashFixWriteSet::backupSet(FlashFixWriteSet::backupLimit(old));
    if (!backup)
        return std::nullopt;
    const bool all = m_motor->readParameters(*backup);
    if (complete)
        *complete = all;
    return backup;
}

void QorMotorFlashFix::deleteFlash()
{
    const auto& piece = quorra::motor::parameters::MotorParam::DeleteConfigFLASH;
    m_motor->executeParameter(piece, {1});
    m_motor->executeParameter(piece, {1});
    (void)await(waits().motorHeartBeat, m_settings.timings.heartBeatWait);
    waits().flashStatus.arm();
    m_motor->restart(false);
    if (!await(waits().flashStatus, m_settings.timings.deletedStatusWait))
        refreshFlashStatus();
}

bool QorMotorFlashFix::restoreAndLegalize(const std::optional<Parameters>& backup)
{
    const MotorFlashStatus first = initial();
    std::optional<std::pair<double, double>> saved;
    if (const auto pair = LocalFlashReport::getMaxSpeed(getDriveUnitIdentifier()))
        saved = std::make_pair(pair->getFirst(), pair->getSecond());
    const FlashFixLegalization::Speeds speeds = FlashFixLegalization::speeds(insideWindow(current().fwVersion()), saved,
                                                                             first.maxSpeedOEM(), first.maxSpeed());
    const FlashFixLegalization::Wheels wheels =
        FlashFixLegalization::wheels(first.wheelLength(), first.wheelLengthOEM(), first.flashErased());
    return writeMotorParameters(FlashFixWriteSet::legalizationSet(backup, speeds, wheels));
}

bool QorMotorFlashFix::writeMotorParameters(const Parameters& set)
{
    WaitPoints& w = waits();
    const milliseconds beat = m_settings.timings.heartBeatWait;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Parameters readBack = Parameters::toReadBack(set);
        m_motor->writeParameters(set);
        (void)awaitQuietly(w.motorHeartBeat, beat);
        m_motor->restart(false);
        bool back = false;
        for (int wait = 0; wait < 3 && !back; ++wait) {
            (void)awaitQuietly(w.motorHeartBeat, beat);
            back = m_motor->isAppConnected();
        }
        if (!back) {
            report(E::EXIT_BY_USER);
            return false;
        }
        if (m_motor->readParameters(readBack) && Parameters::isWriteSuccessful(set, readBack))
            return true;
    }
    return false;
}

} // namespace gantrel::core::process::motorflashfix
