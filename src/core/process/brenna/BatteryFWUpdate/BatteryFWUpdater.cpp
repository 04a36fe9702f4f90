#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdater.h"

#include "arvion/torvel/Torvel.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "utility/SecretsError.h"
#include "utility/ThisThread.h"

#include <optional>

namespace gantrel::core::process::BatteryFWUpdate {

namespace {

using arvion::ArvionModule;
using arvion::torvel::Torvel;
using Clock = std::chrono::steady_clock;

std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

bool answered(std::future<bool> pending)
{
    try {
        return pending.get();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The transfer's listener: forwards to the window's notifier and records the hand-over's end.
class BatteryFWUpdater::Listener : public utility::FirmwareUpdaterNotifier
{
public:
    Listener(BatteryFWUpdater& owner, Notifier target) : m_owner(owner), m_target(std::move(target)) {}
    void updateProgress(double fraction) override
    {
        if (m_target)
            m_target->updateProgress(fraction);
    }
    void updateFinished(bool complete) override
    {
        if (m_target)
            m_target->updateFinished(complete);
    }
    void transmissionUSBFinished(bool complete) override
    {
        if (m_target)
            m_target->transmissionUSBFinished(complete);
        {
            std::lock_guard lock(m_owner.m_mutex);
            if (!m_owner.m_transferResult)
                m_owner.m_transferResult = complete;
        }
        m_owner.m_changed.notify_all();
    }

private:
    BatteryFWUpdater& m_owner;
    Notifier m_target;
};

std::shared_ptr<BatteryFWUpdater> BatteryFWUpdater::getInstance()
{
    std::lock_guard lock(instanceMutex());
    static std::shared_ptr<BatteryFWUpdater> instance = std::make_shared<BatteryFWUpdater>();
    return instance;
}

BatteryFWUpdater::BatteryFWUpdater() : BatteryFWUpdater(Settings{}) {}

BatteryFWUpdater::BatteryFWUpdater(Settings settings) : m_settings(std::move(settings)) {}

BatteryFWUpdater::~BatteryFWUpdater()
{
    {
        std::lock_guard lock(m_runMutex);
        m_worker.requestStop();
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard lock(m_runMutex);
        if (m_subscribed) {
            m_subscribed->getStatus().removePropertyChangeListener(m_statusListener.get());
            m_subscribed->getLiveData().removePropertyChangeListener(m_liveDataListener.get());
        }
    }
    // A notice the unit's threads were delivering when the listeners went ends before this does
    // (outside the run lock, which a status notice takes).
    m_deliveries->close();
}

std::shared_ptr<Torvel> BatteryFWUpdater::unit() const
{
    if (m_settings.torvel)
        return m_settings.torvel();
    const auto providers = BrennaProcessContext::current();
    return providers.torvel ? providers.torvel() : nullptr;
}

std::optional<BatteryFWUpdateError> BatteryFWUpdater::getError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool BatteryFWUpdater::hasError() const
{
    std::lock_guard lock(m_mutex);
    return m_error.has_value();
}

void BatteryFWUpdater::setError(E row)
{
    std::lock_guard lock(m_mutex);
    m_error = BatteryFWUpdateError(row);
}

void BatteryFWUpdater::setState(State state)
{
    if (m_state.exchange(state) != state)
        fireChanged();
}

void BatteryFWUpdater::subscribe(const std::shared_ptr<Torvel>& torvel)
{
    if (m_subscribed == torvel)
        return;
    if (m_subscribed) {
        m_subscribed->getStatus().removePropertyChangeListener(m_statusListener.get());
        m_subscribed->getLiveData().removePropertyChangeListener(m_liveDataListener.get());
    }
    Torvel* model = torvel.get();
    m_statusListener = utility::PropertyChangeListener::throughGate(m_deliveries,
                                                                    [this, model](const auto&) { onStatus(*model); });
    // Runs on the thread that decoded the report, right after it: the state read here is that
    // report's, so a state the unit reports only briefly is recorded even when the worker looks
    // later.
    m_liveDataListener = utility::PropertyChangeListener::throughGate(m_deliveries, [this, model](const auto&) {
        const auto state = model->getLiveData().snapshot().torvelInternalState;
        {
            std::lock_guard lock(m_mutex);
            ++m_liveDataCount;
            if (state)
                m_lastReportOf[static_cast<std::size_t>(*state)] = m_liveDataCount;
        }
        m_changed.notify_all();
    });
    torvel->getStatus().addPropertyChangeListener(m_statusListener);
    torvel->getLiveData().addPropertyChangeListener(m_liveDataListener);
    m_subscribed = torvel;
}

void BatteryFWUpdater::onStatus(Torvel& torvel)
{
    if (!torvel.getStatus().isBrainUSBConnected())
        interruptWithError(E::ERROR_TRV_NOT_CONNECTED);
}

// ---- the technician ---------------------------------------------------------------------------

bool BatteryFWUpdater::start(const QByteArray& archive, Notifier notifier)
{
    if (m_active.exchange(true))
        return false;
    const auto torvel = unit();
    std::lock_guard lock(m_runMutex);
    if (torvel)
        subscribe(torvel);
    {
        std::lock_guard state(m_mutex);
        m_error.reset();
        m_transferResult.reset();
    }
    setState(State::START);
    if (m_worker.joinable())
        m_worker.join();
    ++m_runNumber;
    m_worker = utility::WorkerThread("BatteryFWUpdate", [this, torvel, archive, notifier] {
        struct Release
        {
            std::atomic<bool>& active;
            ~Release() { active.store(false); }
        } release{m_active};
        if (!torvel) {
            setError(E::ERROR_TRV_NOT_CONNECTED);
        } else {
            try {
                runProcess(*torvel, archive, notifier);
            } catch (const std::exception& e) {
                utility::OutputConsole::error(QStringLiteral("Battery firmware update failed: ") + what(e));
                if (!hasError())
                    setError(E::TRV_COMMUNICATION_ERROR);
            }
            torvel->stopLiveData(*this);
        }
        setState(hasError() ? State::FINISHED_WITH_ERROR : State::FINISHED_SUCCESSFULLY);
    });
    return true;
}

void BatteryFWUpdater::confirmBatteryConnected()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_connectConfirmations;
    }
    m_changed.notify_all();
}

void BatteryFWUpdater::confirmNoDisconnect()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_noDisconnectConfirmations;
    }
    m_changed.notify_all();
}

void BatteryFWUpdater::cancel()
{
    interruptWithError(E::CANCELLED_BY_USER);
}

void BatteryFWUpdater::interruptWithError(E row)
{
    std::optional<std::uint64_t> stopping; // the run to stop
    {
        std::lock_guard lock(m_runMutex);
        if (m_active.load() && m_worker.joinable()) {
            setError(row);
            stopping = m_runNumber;
        }
    }
    // EXITED_BY_USER comes before the worker is woken, so the state the worker ends its run
    // with is always the last one (set after the stop, it could overwrite the run's end).
    setState(State::EXITED_BY_USER);
    if (stopping) {
        std::lock_guard lock(m_runMutex);
        if (m_runNumber == *stopping && m_worker.joinable())
            m_worker.requestStop();
    }
    m_changed.notify_all();
}

// ---- waits ------------------------------------------------------------------------------------

bool BatteryFWUpdater::awaitConfirmation(const std::uint64_t& counter, std::uint64_t seen)
{
    const auto token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_mutex);
    return m_changed.wait(lock, token, [&] { return counter != seen; });
}

bool BatteryFWUpdater::pause(std::chrono::milliseconds duration)
{
    return utility::ThisThread::sleepFor(duration);
}

bool BatteryFWUpdater::awaitInternalState(ArvionModule::InternalState state, std::chrono::milliseconds limit,
                                          std::uint64_t& since, bool& reached)
{
    const auto token = utility::ThisThread::stopToken();
    const auto deadline = Clock::now() + limit;
    const auto slot = static_cast<std::size_t>(state);
    std::unique_lock lock(m_mutex);
    reached = m_changed.wait_until(lock, token, deadline, [&] { return m_lastReportOf[slot] > since; });
    if (reached)
        since = m_lastReportOf[slot];
    return !token.stop_requested();
}

// ---- the run ----------------------------------------------------------------------------------

bool BatteryFWUpdater::readSystemInfoData(Torvel& torvel)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (utility::ThisThread::isInterrupted())
            return false;
        if (answered(torvel.readSystemInfoData()))
            return true;
    }
    return false;
}

std::optional<std::map<BatteryFWUpdater::MODULE, QByteArray>> BatteryFWUpdater::extractFirmwares(const QByteArray& archive)
{
    QString password;
    try {
        password = m_settings.password ? m_settings.password() : utility::Secrets::archivePassword();
    } catch (const std::exception& e) {
        // Fails closed: without the installation's password no archive is opened.
        utility::OutputConsole::error(QStringLiteral("The battery firmware archive cannot be opened: ") + what(e));
        return std::nullopt;
    }
    if (password.isEmpty()) {
        utility::OutputConsole::error(QStringLiteral("The battery firmware archive cannot be opened: no password set up"));
        return std::nullopt;
    }
    try {
        return BatteryFirmwareArchive::read(archive, password);
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Error reading the battery firmware file: ") + what(e));
        return std::nullopt;
    }
}

void BatteryFWUpdater::runProcess(Torvel& torvel, const QByteArray& archive, const Notifier& notifier)
{
    const Timings& timings = m_settings.timings;
    setState(State::DETECTING_BATTERY_TYPE);
    if (!torvel.getStatus().isBrainUSBConnected())
        return setError(E::ERROR_TRV_NOT_CONNECTED);
    if (torvel.getStatus().getSoftwareVersion() < MINIMUM_TORVEL_VERSION - 1e-9)
        return setError(E::ERROR_TRV_FW_NOT_SUPPORTED);
    if (!readSystemInfoData(torvel))
        return setError(E::TRV_COMMUNICATION_ERROR);
    const auto info = torvel.getSystemInfoData().snapshot();
    if (info.bottomBracketDetected.value_or(false) || info.v12ConnectorBoxDetected.value_or(false)
        || info.remoteDetected.value_or(false))
        return setError(E::TRV_CONNECTED_TO_BIKE);
    const auto firmwares = extractFirmwares(archive);
    if (!firmwares || (!firmwares->count(MODULE::VESSA_250) && !firmwares->count(MODULE::VESSA_250X)))
        return setError(E::ERROR_READING_FIRMWARE_FILE);

    const MODULE type = tryGettingBatteryVersion(torvel);
    if (type == MODULE::NA) {
        if (!hasError())
            setError(E::BATTERY_TYPE_NOT_DETECTED);
        return;
    }
    // No transfer without firmware for the battery that is there.
    const auto firmware = firmwares->find(type);
    if (firmware == firmwares->end() || firmware->second.isEmpty())
        return setError(E::ERROR_READING_FIRMWARE_FILE);

    std::uint64_t seen = 0;
    {
        std::lock_guard lock(m_mutex);
        seen = m_noDisconnectConfirmations;
    }
    setState(type == MODULE::VESSA_250 ? State::USER_ACTION_NO_DISCONNECT_250 : State::USER_ACTION_NO_DISCONNECT_250X);
    if (!awaitConfirmation(m_noDisconnectConfirmations, seen))
        return setError(E::CANCELLED_BY_USER);

    setState(State::SENDING_FIRMWARE);
    {
        std::lock_guard lock(m_mutex);
        m_transferResult.reset();
    }
    torvel.updateBatteryFirmwareUSB(firmware->second, std::make_shared<Listener>(*this, notifier));
    {
        const auto token = utility::ThisThread::stopToken();
        std::unique_lock lock(m_mutex);
        const bool ended = m_changed.wait_for(lock, token, timings.transferWait,
                                              [this] { return m_transferResult.has_value(); });
        if (!ended || !*m_transferResult) {
            lock.unlock();
            return setError(E::TRV_COMMUNICATION_ERROR);
        }
    }

    setState(State::FLASHING_FIRMWARE);
    if (!torvel.getStatus().isBrainUSBConnected() || torvel.getSystemInfoData().snapshot().batteryVersion != type)
        return setError(E::TRV_COMMUNICATION_ERROR);
    // Only reports of this live-data session count: the device update, then operational after it.
    std::uint64_t since = 0;
    {
        std::lock_guard lock(m_mutex);
        since = m_liveDataCount;
    }
    if (utility::ThisThread::isInterrupted() || !answered(torvel.startLiveData(*this)))
        return setError(E::TRV_COMMUNICATION_ERROR);
    if (utility::ThisThread::isInterrupted() || !answered(torvel.writeStartBatteryFWUpdate()))
        return setError(E::TRV_COMMUNICATION_ERROR);
    bool reached = false;
    if (!awaitInternalState(ArvionModule::InternalState::DEVICE_UPDATE, timings.deviceUpdateWait, since, reached))
        return setError(E::CANCELLED_BY_USER);
    if (!reached)
        return setError(E::ERROR_FLASHING_FIRMWARE);
    if (!awaitInternalState(ArvionModule::InternalState::OPERATIONAL, timings.operationalWait, since, reached))
        return setError(E::CANCELLED_BY_USER);
    if (!reached)
        return setError(E::TRV_COMMUNICATION_ERROR);
}

BatteryFWUpdater::MODULE BatteryFWUpdater::tryGettingBatteryVersion(Torvel& torvel)
{
    const Timings& timings = m_settings.timings;
    const auto interrupted = [this] {
        setError(E::INTERRUPTED);
        return MODULE::NA;
    };
    const auto typeNow = [&] { return torvel.getSystemInfoData().snapshot().batteryVersion.value_or(MODULE::NA); };
    setState(State::DETECTING_BATTERY_TYPE);
    if (!readSystemInfoData(torvel)) {
        if (utility::ThisThread::isInterrupted())
            return interrupted();
        setError(E::TRV_COMMUNICATION_ERROR);
        return MODULE::NA;
    }
    // The recognition after the confirmation uses this first reading's "battery_detected".
    const bool detected = torvel.getSystemInfoData().snapshot().batteryDetected.value_or(false);
    if (detected && typeNow() != MODULE::NA)
        return typeNow();

    std::uint64_t seen = 0;
    {
        std::lock_guard lock(m_mutex);
        seen = m_connectConfirmations;
    }
    setState(State::USER_ACTION_CONNECT);
    if (!awaitConfirmation(m_connectConfirmations, seen))
        return interrupted();
    setState(State::DETECTING_BATTERY_TYPE);
    if (!pause(timings.afterConnectPause))
        return interrupted();
    if (!readSystemInfoData(torvel)) {
        if (utility::ThisThread::isInterrupted())
            return interrupted();
        setError(E::TRV_COMMUNICATION_ERROR);
        return MODULE::NA;
    }
    if (detected && typeNow() != MODULE::NA)
        return typeNow();

    setState(State::DETECTING_BATTERY_TYPE_VIA_BOOTLOADER);
    for (int pass = 0; pass < timings.bootloaderPasses; ++pass) {
        if (pass % timings.bootloaderRequestEvery == 0)
            (void)answered(torvel.detectBatteryVersionViaBootloader());
        if (!pause(timings.bootloaderPassPause))
            return interrupted();
        if (!readSystemInfoData(torvel)) {
            if (utility::ThisThread::isInterrupted())
                return interrupted();
            setError(E::TRV_COMMUNICATION_ERROR);
            return MODULE::NA;
        }
        if (typeNow() != MODULE::NA)
            return typeNow();
    }
    return MODULE::NA;
}

} // namespace gantrel::core::process::BatteryFWUpdate
