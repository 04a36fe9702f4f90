/*
 * Runs one firmware update at a time: a start claims m_active, begin launches a worker, and the
 * worker gets the image, flashes it, does the follow-up steps and sets the end state. The transfer
 * has a second thread, which answers through Listener and notifyFlashingResult. The threads meet
 * at m_changed under m_mutex, which guards error, attempt result, connection flags and live-data
 * count. m_runMutex guards the threads and the subscription and is taken first where both are
 * needed. Attempt numbers keep a late transfer from passing as the current one.
 */
#include "core/process/brenna/FWUpdate/FWUpdater.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/Torvel.h"
#include "core/auth/AuthRoles.h"
#include "core/helpers/http/WebApi.h"
#include "core/process/FWUpdate/FirmwareCacheFile.h"
#include "core/process/ProcessContext.h"
#include "core/process/ProcessReportUpload.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/brenna/data/TorvelModelRecordSource.h"
#include "utility/NativeUtils.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QDir>

#include <array>

namespace gantrel::core::process::FWUpdate {

namespace {

using E = FWUpdateError::E;
using Clock = std::chrono::steady_clock;
using arvion::ArvionModule;
using arvion::torvel::Torvel;
using Api = core::helpers::http::WebApi;

// toString looks a name up by the state's numeric value, so the order here has to follow the State
// enum.
constexpr std::array<const char*, 11> kStateNames{
    "IDLE",
    "START",
    "DOWNLOADING",
    "WAITING_BOOTLOADER",
    "FLASHING",
    "WAITING_REBOOT_AFTER_FLASHING",
    "MOTOR_CALIBRATION",
    "UPDATING_INTERNALLY",
    "DOING_POST_INSTALL_ACTIONS",
    "FINISHED_WITH_ERROR",
    "FINISHED_SUCCESSFULLY",
};

// A function-local static is made on first use, so static objects of other source files can
// already call getInstance during their own construction.
std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& migrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Read and replaced under migrationMutex only; permanentAction copies the function out before
// calling it.
std::function<void(Torvel&)>& installedMigration()
{
    static std::function<void(Torvel&)> migration;
    return migration;
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The download's progress to the caller's notifier; its end is held back until the bytes have
// been checked against the published digest.
class DownloadRelay : public utility::ProgressNotifier
{
public:
    explicit DownloadRelay(utility::ProgressNotifier* target) : m_target(target) {}
    void updateProgress(double fraction) override
    {
        if (m_target)
            m_target->updateProgress(fraction);
    }
    void updateFinished(bool) override {}

private:
    // Not owned and may be null. download holds the shared pointer for as long as its relay
    // exists.
    utility::ProgressNotifier* m_target;
};

} // namespace

// The transfer's listener of one run: forwards to the run's notifier and records each attempt's
// result for that attempt only.
class FWUpdater::Listener : public utility::FirmwareUpdaterNotifier
{
public:
    Listener(FWUpdater& owner, Notifier target) : m_owner(owner), m_target(std::move(target)) {}

    // One listener serves all attempts of a run. flash sets the number before it starts the
    // attempt's thread, so the reports of that transfer carry the right one.
    void setAttempt(std::uint64_t attempt) { m_attempt.store(attempt); }

    void updateProgress(double fraction) override
    {
        // A transfer that outlives its attempt (stopped run) no longer moves the state.
        if (m_owner.isCurrentAttempt(m_attempt.load()))
            m_owner.advanceState(State::FLASHING);
        if (m_target)
            m_target->updateProgress(fraction);
    }
    void updateFinished(bool complete) override
    {
        // The notifier hears the end of each transfer, so a run that retries can deliver false
        // first and true later.
        if (m_target)
            m_target->updateFinished(complete);
        m_owner.notifyFlashingResult(m_attempt.load(), complete);
    }
    void transferFailed(const QString& reason) override
    {
        // isCurrentAttempt takes m_mutex itself, so it is called before the lock below and not
        // under it.
        if (m_owner.isCurrentAttempt(m_attempt.load())) {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_flashFailure = reason;
        }
    }

private:
    FWUpdater& m_owner;
    Notifier m_target;
    std::atomic<std::uint64_t> m_attempt{0};
};

QString FWUpdater::toString(State state)
{
    return QString::fromLatin1(kStateNames.at(static_cast<std::size_t>(state)));
}

// The static holds a reference of its own, so the shared updater lives on until program end even
// when callers drop theirs.
std::shared_ptr<FWUpdater> FWUpdater::getInstance()
{
    std::lock_guard lock(instanceMutex());
    static std::shared_ptr<FWUpdater> instance = std::make_shared<FWUpdater>();
    return instance;
}

void FWUpdater::setProfileMigration(std::function<void(Torvel&)> migration)
{
    std::lock_guard lock(migrationMutex());
    installedMigration() = std::move(migration);
}

FWUpdater::FWUpdater() : FWUpdater(Settings{}) {}

FWUpdater::FWUpdater(Settings settings) : m_settings(std::move(settings)) {}

// Asks both threads to stop, joins the worker, then the transfer thread, then removes the
// listeners. The worker goes first because it is the one that starts m_flashing: once it has
// ended, no new transfer thread can appear.
FWUpdater::~FWUpdater()
{
    {
        std::lock_guard lock(m_runMutex);
        m_waitingForBootloader = false;
        m_worker.requestStop();
        m_flashing.requestStop();
    }
    // Joined without m_runMutex: flash takes that lock to start a transfer, so a worker waiting
    // for it could not end while it was held here.
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard lock(m_runMutex);
        if (m_flashing.joinable())
            m_flashing.join();
        if (m_subscribed) {
            m_subscribed->getStatus().removePropertyChangeListener(m_statusListener.get());
            m_subscribed->getLiveData().removePropertyChangeListener(m_liveDataListener.get());
        }
    }
    // A notice the unit's threads were delivering when the listeners went ends before this does
    // (outside the run lock, which a notice may take).
    m_deliveries->close();
}

// Gives 1 for variants declared after ARVION and 0 for ARVION and those before it. The result
// indexes m_latestPath and m_latestHash and picks the cache file, so it has to stay 0 or 1.
int FWUpdater::firmwareType(int variantOrdinal)
{
    return variantOrdinal > static_cast<int>(ArvionModule::MODULE::ARVION) ? 1 : 0;
}

// May return null; both starts then give their claim back and return false.
std::shared_ptr<Torvel> FWUpdater::unit() const
{
    if (m_settings.torvel)
        return m_settings.torvel();
    const auto providers = BrennaProcessContext::current();
    return providers.torvel ? providers.torvel() : nullptr;
}

// Returns a copy made under the lock, so the caller can keep it while the worker stores another
// error.
std::optional<FWUpdateError> FWUpdater::getError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

std::optional<QString> FWUpdater::flashFailureReason() const
{
    std::lock_guard lock(m_mutex);
    return m_flashFailure;
}

std::optional<BreFWUpdateReport> FWUpdater::getLastReport() const
{
    std::lock_guard lock(m_mutex);
    return m_lastReport;
}

bool FWUpdater::hasError() const
{
    std::lock_guard lock(m_mutex);
    return m_error.has_value();
}

void FWUpdater::setState(State state)
{
    // The exchange returns the former state in one step, so setting the same state again neither
    // prints a second closing line nor notifies. Callers must not hold m_mutex, because the
    // closing line reads the error through getError, which locks it.
    if (m_state.exchange(state) == state)
        return;
    if (state == State::FINISHED_SUCCESSFULLY || state == State::FINISHED_WITH_ERROR)
        printClosingLine(state == State::FINISHED_SUCCESSFULLY);
    fireChanged();
}

void FWUpdater::printClosingLine(bool succeeded) const
{
    // One line per run, whichever window started it and whether or not it is still open.
    QString line = QStringLiteral("Firmware update of Torvel ")
                   + (m_onlineRun.load() ? QStringLiteral("online firmware") : QStringLiteral("firmware from a file"));
    if (succeeded) {
        line += QStringLiteral(" to ") + BreFWUpdateReport::versionText(m_toVersion.load())
                + QStringLiteral(": finished successfully");
        utility::OutputConsole::message(line);
        return;
    }
    const auto error = getError();
    // An error text of several lines is joined with "; " so that the closing line stays a single
    // line.
    line += QStringLiteral(": failed: ")
            + (error ? error->toString().split(QLatin1Char('\n')).join(QStringLiteral("; "))
                     : QStringLiteral("no error was stored"));
    utility::OutputConsole::error(line);
}

void FWUpdater::advanceState(State to)
{
    // Only from a state of the flashing attempts: a report that comes after the run has ended
    // (or was stopped) never overwrites its end, even when it races it.
    State current = m_state.load();
    while (current == State::START || current == State::DOWNLOADING || current == State::WAITING_BOOTLOADER
           || current == State::FLASHING) {
        if (current == to)
            return;
        // A failed exchange reloads current, and the loop condition judges it afresh. If stop sets
        // IDLE between the load and the exchange, current becomes IDLE, the loop ends and IDLE
        // stays.
        if (m_state.compare_exchange_weak(current, to)) {
            fireChanged();
            return;
        }
    }
}

// The error is stored before the state changes, so whoever sees FINISHED_WITH_ERROR finds the
// reason in getError. It locks m_mutex, so a caller has to release that first.
void FWUpdater::fail(E row)
{
    {
        std::lock_guard lock(m_mutex);
        m_error = FWUpdateError(row);
    }
    setState(State::FINISHED_WITH_ERROR);
}

// ---- record watching ----------------------------------------------------------------------------

void FWUpdater::subscribe(const std::shared_ptr<Torvel>& torvel)
{
    // Under m_runMutex. One model is watched at a time: the one of the current run.
    if (m_subscribed == torvel)
        return;
    if (m_subscribed) {
        m_subscribed->getStatus().removePropertyChangeListener(m_statusListener.get());
        m_subscribed->getLiveData().removePropertyChangeListener(m_liveDataListener.get());
    }
    // The status listener captures a plain pointer; m_subscribed keeps the model alive for as long
    // as the listener is registered.
    Torvel* model = torvel.get();
    m_statusListener = utility::PropertyChangeListener::throughGate(m_deliveries,
                                                                    [this, model](const auto&) { onStatus(*model); });
    m_liveDataListener = utility::PropertyChangeListener::throughGate(m_deliveries,
                                                                      [this](const auto&) { onLiveData(); });
    torvel->getStatus().addPropertyChangeListener(m_statusListener);
    torvel->getLiveData().addPropertyChangeListener(m_liveDataListener);
    m_subscribed = torvel;
}

// Copies the two connection flags under m_mutex, because the waits in flash and flashingThread use
// them as their conditions. Both threads may be waiting on m_changed, hence notify_all.
void FWUpdater::onStatus(Torvel& torvel)
{
    const bool bootloader = torvel.getStatus().isBootloaderUSBConnected();
    const bool application = torvel.getStatus().isBrainUSBConnected();
    {
        std::lock_guard lock(m_mutex);
        m_bootloaderShown = bootloader;
        m_applicationBack = application;
    }
    m_changed.notify_all();
}

void FWUpdater::onLiveData()
{
    {
        std::lock_guard lock(m_mutex);
        // A count instead of a flag lets a waiter recognise a new report without resetting
        // anything: having seen 7, it wakes at 8.
        ++m_liveDataCount;
    }
    m_changed.notify_all();
}

// ---- starts and stop ----------------------------------------------------------------------------

void FWUpdater::resetState(const std::vector<Action>& actions, bool withPostInstallActions)
{
    // Runs after the claim and before the worker exists, so a run does not meet leftovers of the
    // one before. Without withPostInstallActions the list stays empty and runActions has nothing
    // to do; the profile migration does not depend on it.
    std::lock_guard lock(m_mutex);
    m_error.reset();
    m_flashFailure.reset();
    m_postInstallActions.clear();
    m_toVersion = 0.0;
    m_fromVersion = 0.0;
    if (withPostInstallActions)
        m_postInstallActions.insert(m_postInstallActions.end(), actions.begin(), actions.end());
}

bool FWUpdater::startOnline(bool withPostInstallActions, Notifier downloadNotifier, Notifier flashNotifier,
                            std::vector<Action> actions)
{
    // The exchange is the claim: of two simultaneous starts only one reads false and goes on. A
    // return before begin has to give the claim back, or later starts would be refused.
    if (m_active.exchange(true))
        return false;
    const auto torvel = unit();
    if (!torvel || !torvel->getStatus().isBrainUSBConnected()) {
        m_active = false;
        return false;
    }
    // The variant: the unit type of the system information; NA when the unit does not answer.
    int variant = static_cast<int>(ArvionModule::MODULE::NA);
    try {
        // Blocks the caller until the unit answers. A failure here does not end the start: the
        // variant stays NA and firmwareType decides from that.
        if (torvel->readSystemInfoData().get()) {
            const auto type = torvel->getSystemInfoData().snapshot().torvelVersion;
            if (type)
                variant = static_cast<int>(*type);
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Error reading torvel type: ") + what(e));
    }
    Run run;
    run.torvel = torvel;
    run.flashNotifier = std::move(flashNotifier);
    run.actions = std::move(actions);
    run.bootloaderMode = false;
    resetState(run.actions, withPostInstallActions);
    return begin(std::move(run), true, firmwareType(variant), std::move(downloadNotifier), {});
}

bool FWUpdater::startManual(bool bootloaderMode, bool withPostInstallActions, const QByteArray& firmware,
                            Notifier flashNotifier, std::vector<Action> actions)
{
    if (m_active.exchange(true))
        return false;
    const auto torvel = unit();
    // Unlike startOnline, this asks for no connected application, since a unit that is already in
    // its bootloader has none running.
    if (!torvel) {
        m_active = false;
        return false;
    }
    Run run;
    run.torvel = torvel;
    run.bootloaderMode = bootloaderMode;
    run.flashNotifier = std::move(flashNotifier);
    run.actions = std::move(actions);
    resetState(run.actions, withPostInstallActions);
    // The type 0 and the empty download notifier are placeholders; a run from a file uses neither.
    return begin(std::move(run), false, 0, {}, firmware);
}

bool FWUpdater::begin(Run run, bool online, int type, Notifier downloadNotifier, const QByteArray& firmware)
{
    // The run has been claimed (m_active) by the start that calls this.
    std::lock_guard lock(m_runMutex);
    subscribe(run.torvel);
    {
        std::lock_guard state(m_mutex);
        // Starting values for connections that were there before the subscription. They are read
        // after subscribing, so a change in between is not missed.
        m_applicationBack = run.torvel->getStatus().isBrainUSBConnected();
        m_bootloaderShown = run.torvel->getStatus().isBootloaderUSBConnected();
    }
    m_onlineRun.store(online);
    setState(State::START);
    // The claim could only succeed once the former worker had released it as its last step, so
    // this join is short and cannot wait for a thread that needs m_runMutex.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = utility::WorkerThread("TorvelFWUpdate", [this, run = std::move(run), online, type,
                                                        downloadNotifier = std::move(downloadNotifier), firmware] {
        // Gives the claim back however the body ends, also after an exception. It is destroyed
        // after the try block and its handler, so new starts are refused until the end state has
        // been set.
        struct Release
        {
            std::atomic<bool>& active;
            ~Release() { active.store(false); }
        } release{m_active};
        try {
            if (online)
                runOnline(run, type, downloadNotifier);
            else
                startFlashingFirmware(run, firmware);
        } catch (const std::exception& e) {
            utility::OutputConsole::error(QStringLiteral("Torvel firmware update failed: ") + what(e));
            // An exception that comes from a stop is logged but not shown as a failure.
            if (!utility::ThisThread::isInterrupted())
                fail(E::INTERRUPTED);
        }
    });
    return true;
}

void FWUpdater::stop()
{
    // IDLE is shown before the stop is asked for: a running run then ends on its own final state
    // (interrupted), which a later IDLE would otherwise hide.
    setState(State::IDLE);
    {
        // Only asks the threads to end and joins nothing. The next begin joins the old worker, and
        // the next flash joins the old transfer thread.
        std::lock_guard lock(m_runMutex);
        // Ends the bootloader loop of flashingThread, which tests this flag on each pass.
        m_waitingForBootloader = false;
        m_worker.requestStop();
        m_flashing.requestStop();
    }
    m_changed.notify_all();
}

// ---- online -------------------------------------------------------------------------------------

std::optional<QUrl> FWUpdater::webServiceBase() const
{
    if (m_settings.webServiceBase)
        return m_settings.webServiceBase;
    const auto api = Api::fromSettings();
    if (!api)
        return std::nullopt;
    return api->base();
}

std::optional<QString> FWUpdater::webServiceProblem() const
{
    // No problem text when an address is known, whether from the settings given to this updater or
    // from the program's own.
    if (webServiceBase())
        return std::nullopt;
    return Api::unconfiguredReason();
}

std::filesystem::path FWUpdater::cacheFile(int type) const
{
    const auto folder = m_settings.cacheFolder ? m_settings.cacheFolder : utility::NativeUtils::createCacheFolder();
    if (!folder)
        return {};
    const QString name = type == 1 ? FERROW_PALVIN_CACHE_FILE : ARVION_CACHE_FILE;
    return std::filesystem::path(QDir(*folder).filePath(name).toStdString());
}

std::optional<std::filesystem::path> FWUpdater::checkCashed(int type) const
{
    QString hash;
    {
        // The hash is copied out, so that the file check runs without holding the lock.
        std::lock_guard lock(m_mutex);
        hash = m_latestHash[type];
    }
    // Empty until a query of this process run has answered.
    if (hash.isEmpty())
        return std::nullopt;
    return FirmwareCacheFile::validCache(cacheFile(type), hash);
}

void FWUpdater::runOnline(const Run& run, int type, const Notifier& downloadNotifier)
{
    setState(State::DOWNLOADING);
    QByteArray firmware;
    try {
        // On a hit the server is not asked again: the image is the one whose digest the latest
        // query stored.
        if (const auto cached = checkCashed(type)) {
            if (downloadNotifier) {
                downloadNotifier->updateFinished(true);
                downloadNotifier->updateProgress(1.0);
            }
            firmware = FirmwareCacheFile::read(*cached);
        } else {
            // Both calls set the error themselves when they fail, and set none after a stop, so
            // the run just returns.
            if (!checkForFWUpdate())
                return;
            const auto downloaded = download(type, downloadNotifier);
            if (!downloaded)
                return;
            firmware = *downloaded;
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Error reading firmware file: ") + what(e));
        fail(E::ERROR_READING_FIRMWARE_FILE);
        return;
    }
    // Outside the try block, so that an exception during flashing is not reported as an unreadable
    // firmware file.
    startFlashingFirmware(run, firmware);
}

bool FWUpdater::checkForFWUpdate()
{
    try {
        const auto base = webServiceBase();
        if (!base)
            throw std::runtime_error(Api::unconfiguredReason().toStdString());
        const Api api(*base);
        // Queries both types although a run needs one, so the stored hashes cover either unit. If
        // one of them has no published firmware, the whole check fails.
        for (int type = 0; type < 2; ++type) {
            utility::ThisThread::throwIfInterrupted();
            const auto latest = api.latestFirmware(type == 0 ? Api::FirmwareKind::TORVEL_ARVION
                                                             : Api::FirmwareKind::TORVEL_LATER_VARIANTS);
            if (!latest)
                throw std::runtime_error("no firmware published");
            // Path and hash are stored under one lock, so download cannot pair the path of one
            // answer with the digest of another. The lock ends with the pass and is not held
            // during the next request.
            std::lock_guard lock(m_mutex);
            m_latestPath[type] = latest->firmwareUrl;
            m_latestHash[type] = latest->fileHash;
        }
        return true;
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Latest Torvel firmware not available: ") + what(e));
        if (!utility::ThisThread::isInterrupted())
            fail(E::UPDATE_SERVER_DOWN);
        return false;
    }
}

std::optional<QByteArray> FWUpdater::download(int type, const Notifier& notifier)
{
    try {
        const auto base = webServiceBase();
        if (!base)
            throw std::runtime_error(Api::unconfiguredReason().toStdString());
        QString path;
        QString hash;
        {
            std::lock_guard lock(m_mutex);
            path = m_latestPath[type];
            hash = m_latestHash[type];
        }
        // The address stays on the web service's scheme, host and port (a path of an answer that
        // would leave it is refused), and the bytes must hash to the published digest.
        const Api api(*base);
        DownloadRelay relay(notifier.get());
        const auto kind = type == 0 ? Api::FirmwareKind::TORVEL_ARVION : Api::FirmwareKind::TORVEL_LATER_VARIANTS;
        QByteArray bytes = api.downloadFirmware(path, hash, &relay, kind);
        QString failure;
        // A failure to write the cache is only logged: the bytes in hand are flashed anyway, and a
        // later run downloads them again.
        if (!FirmwareCacheFile::replaceCacheFile(cacheFile(type), bytes, &failure))
            utility::OutputConsole::error(QStringLiteral("Torvel firmware not cached: ") + failure);
        if (notifier)
            notifier->updateFinished(true);
        return bytes;
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Torvel firmware download failed: ") + what(e));
        // The notifier is told of the end on a stop too, although no error is stored in that case.
        if (notifier)
            notifier->updateFinished(false);
        if (!utility::ThisThread::isInterrupted())
            fail(E::UPDATE_SERVER_DOWN);
        return std::nullopt;
    }
}

// ---- flashing -----------------------------------------------------------------------------------

void FWUpdater::startFlashingFirmware(const Run& run, const QByteArray& firmware)
{
    Torvel& torvel = *run.torvel;
    // A unit in its bootloader has no application to ask for serial or version, so the run counts
    // as coming from 0.0 and the later serial comparison is left out. Otherwise the serial is kept
    // now, because doPostInstallActions compares it with that of the unit that comes back.
    if (run.bootloaderMode) {
        m_fromVersion = 0.0;
    } else {
        const auto serial = torvel.getTorvelProductionData().snapshot().torvelSerialNumber;
        if (!serial) {
            fail(E::LOST_TORVEL_CONNECTION);
            return;
        }
        m_fromVersion = torvel.getStatus().getSoftwareVersion();
        m_serialBefore = *serial;
    }
    // flash has already stored the error and set the end state when it returns false.
    if (!flash(run, firmware))
        return;

    // The order counts: the follow-up steps settle the error and the target version, then the
    // records are read, and the report is built from all of these.
    try {
        (void)torvel.readSystemInfoData().get();
        utility::ThisThread::throwIfInterrupted();
        doPostInstallActions(run);
        utility::ThisThread::throwIfInterrupted();
        (void)torvel.startLiveData(*this).get();
        torvel.readTorvelData();
        uploadReport(run);
    } catch (const std::exception& e) {
        // A failure that is not a stop is logged and leaves the result as it is, since the
        // firmware is already on the unit at this point.
        utility::OutputConsole::error(QStringLiteral("Torvel post-update step failed: ") + what(e));
        if (utility::ThisThread::isInterrupted() && !hasError()) {
            std::lock_guard lock(m_mutex);
            m_error = FWUpdateError(E::INTERRUPTED);
        }
    }
    // Catches a stop that arrived after the last check without raising an exception. An error
    // stored earlier is kept, as it tells more than the interruption.
    if (utility::ThisThread::isInterrupted()) {
        std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = FWUpdateError(E::INTERRUPTED);
    }
    setState(hasError() ? State::FINISHED_WITH_ERROR : State::FINISHED_SUCCESSFULLY);
}

// Each attempt gets a new number, starts a transfer, waits for its result and then for the unit's
// application to return. A failed transfer or a missing return costs one attempt; a stop ends the
// run at once. The last attempt decides the error: ERROR_INSTALLING_FIRMWARE when the transfer
// failed, OPERATION_TIMEOUT when it succeeded but the unit did not come back.
bool FWUpdater::flash(const Run& run, const QByteArray& firmware)
{
    const auto listener = std::make_shared<Listener>(*this, run.flashNotifier);
    const auto token = utility::ThisThread::stopToken();
    // However the attempts end, a later report of their transfer belongs to no attempt.
    struct CloseAttempt
    {
        FWUpdater& owner;
        ~CloseAttempt()
        {
            std::lock_guard lock(owner.m_mutex);
            // If the last attempt had number 3, the current number becomes 4, and a late report
            // carrying 3 is ignored.
            ++owner.m_attempt;
        }
    } closeAttempt{*this};
    for (int attempt = 1; attempt <= FLASH_ATTEMPTS; ++attempt) {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(m_mutex);
            id = ++m_attempt;
            m_attemptResult.reset();
            m_flashFailure.reset(); // a reason belongs to the attempt that failed last
            // Cleared before the transfer begins, so that the wait for the reboot needs a
            // connection reported after this point.
            m_applicationBack = false;
        }
        listener->setAttempt(id);
        {
            std::lock_guard lock(m_runMutex);
            // stop and the destructor request the stop under this same lock. Either it is seen
            // here, or it comes after the new thread is in m_flashing and reaches that thread.
            if (token.stop_requested()) {
                fail(E::INTERRUPTED);
                return false;
            }
            if (m_flashing.joinable())
                m_flashing.join();
            // The thread gets its own copies of run and firmware and a share of the listener,
            // because flash may return on a stop while the transfer is still running.
            m_flashing = utility::WorkerThread(
                "TorvelFWFlash", [this, run, firmware, listener] { flashingThread(run, firmware, listener); });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, token, [this, id] { return m_attempt == id && m_attemptResult.has_value(); });
        // Tested before the result is read: a stop ends the wait without one, and m_attemptResult
        // would then be empty.
        if (token.stop_requested()) {
            lock.unlock();
            fail(E::INTERRUPTED);
            return false;
        }
        if (!*m_attemptResult) {
            // Released first because fail locks m_mutex itself.
            lock.unlock();
            if (attempt == FLASH_ATTEMPTS) {
                fail(E::ERROR_INSTALLING_FIRMWARE);
                return false;
            }
            continue;
        }
        const bool back = m_changed.wait_for(lock, token, m_settings.timings.rebootWait,
                                             [this] { return m_applicationBack; });
        lock.unlock();
        if (token.stop_requested()) {
            fail(E::INTERRUPTED);
            return false;
        }
        if (back)
            return true;
        if (attempt == FLASH_ATTEMPTS) {
            fail(E::OPERATION_TIMEOUT);
            return false;
        }
    }
    return false;
}

void FWUpdater::flashingThread(const Run& run, const QByteArray& firmware, const std::shared_ptr<Listener>& listener)
{
    Torvel& torvel = *run.torvel;
    const auto token = utility::ThisThread::stopToken();
    // An empty image is refused by the upload itself, before any restart.
    if (run.bootloaderMode && !firmware.isEmpty()) {
        setState(State::WAITING_BOOTLOADER);
        m_waitingForBootloader = true;
        while (m_waitingForBootloader.load() && !token.stop_requested()) {
            // While the application is still connected, the restart is asked for again on each
            // pass; the loop ends once the bootloader is connected.
            if (torvel.getStatus().isBrainUSBConnected())
                torvel.restartTorvelUSB(true);
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, token, m_settings.timings.bootloaderPoll, [this] { return m_bootloaderShown; });
            // The lock covers only the wait, so onStatus can set the flag, and the status query
            // and the restart run without it.
            lock.unlock();
            if (torvel.getStatus().isBootloaderUSBConnected())
                break;
        }
        if (!m_waitingForBootloader.load() || token.stop_requested()) {
            // Stopped while waiting: the worker's wait ends on the same stop.
            return;
        }
    }
    // Sees the stop before the restart and before the transfer (and reports the attempt failed).
    torvel.updateFirmwareUSB(firmware, listener);
}

bool FWUpdater::isCurrentAttempt(std::uint64_t attempt) const
{
    std::lock_guard lock(m_mutex);
    return attempt == m_attempt;
}

void FWUpdater::notifyFlashingResult(std::uint64_t attempt, bool result)
{
    {
        std::lock_guard lock(m_mutex);
        // The first result of the current attempt counts; a second one, or one from an older
        // attempt, is dropped.
        if (attempt != m_attempt || m_attemptResult)
            return;
        m_attemptResult = result;
    }
    // Done after m_mutex is released, so code run by the change notice can call the getters that
    // lock it.
    if (result)
        advanceState(State::WAITING_REBOOT_AFTER_FLASHING);
    m_changed.notify_all();
}

// ---- after the flash ----------------------------------------------------------------------------

void FWUpdater::runActions()
{
    std::vector<Action> actions;
    {
        std::lock_guard lock(m_mutex);
        // The list is copied and run without the lock, so an action may call this updater's
        // getters. An exception skips the remaining actions and is logged by
        // startFlashingFirmware.
        actions = m_postInstallActions;
    }
    for (const Action& action : actions) {
        if (action)
            action();
    }
}

void FWUpdater::permanentAction(const Run& run)
{
    // Holds only when the update crosses 2.2: from 2.1 to 2.21 it runs, from 2.2 to 2.3 it does
    // not. A bootloader run counts as coming from 0.0 and qualifies with any target from 2.2 on.
    if (!(m_fromVersion.load() < 2.2 && m_toVersion.load() >= 2.2))
        return;
    std::function<void(Torvel&)> migration = m_settings.profileMigration;
    if (!migration) {
        std::lock_guard lock(migrationMutex());
        migration = installedMigration();
    }
    if (!migration)
        return;
    // A failed migration is logged and does not change the outcome of the update.
    try {
        migration(*run.torvel);
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QStringLiteral("Support profile not migrated: ") + what(e));
    }
}

// Waits until the restarted unit has settled, checks that it is the same one, then runs the
// migration and the caller's actions. Errors are stored in m_error without setting an end state,
// because startFlashingFirmware sets that after the report, which includes the error, has been
// made.
void FWUpdater::doPostInstallActions(const Run& run)
{
    Torvel& torvel = *run.torvel;
    const Timings& timings = m_settings.timings;
    const auto token = utility::ThisThread::stopToken();
    const double version = torvel.getStatus().getSoftwareVersion();
    // The unit is back: its version is the run's target, also when no post-install step runs.
    m_toVersion = version;
    // Below this version the unit is not watched: there is no settling wait, no serial comparison,
    // and neither migration nor actions run.
    if (version < POST_INSTALL_VERSION)
        return;
    const auto runAll = [&] {
        permanentAction(run);
        runActions();
    };
    bool started = false;
    try {
        started = torvel.startLiveData(*this).get();
    } catch (const std::exception&) {
        started = false;
    }
    if (!started || token.stop_requested()) {
        {
            std::lock_guard lock(m_mutex);
            m_error = FWUpdateError(E::INTERRUPTED);
        }
        // Without live data the settling cannot be watched; migration and actions still run unless
        // a stop was requested.
        if (!token.stop_requested())
            runAll();
        torvel.stopLiveData(*this);
        return;
    }

    const auto begin = Clock::now();
    // held is the state last seen and heldSince the moment it began. A change restarts the clock:
    // three seconds OPERATIONAL, then CALIBRATION, then OPERATIONAL again counts from zero.
    std::optional<ArvionModule::InternalState> held;
    auto heldSince = begin;
    while (true) {
        std::unique_lock lock(m_mutex);
        const std::uint64_t seen = m_liveDataCount;
        // Wakes on a new report or when the slice is over, so the time limits below are tested
        // even if the unit sends nothing.
        m_changed.wait_for(lock, token, timings.liveDataSlice, [this, seen] { return m_liveDataCount != seen; });
        lock.unlock();
        if (token.stop_requested()) {
            {
                std::lock_guard guard(m_mutex);
                m_error = FWUpdateError(E::INTERRUPTED);
            }
            torvel.stopLiveData(*this);
            return;
        }
        const auto now = Clock::now();
        const auto state = torvel.getLiveData().snapshot().torvelInternalState;
        if (state != held) {
            held = state;
            heldSince = now;
        }
        if (state == ArvionModule::InternalState::CALIBRATION)
            setState(State::MOTOR_CALIBRATION);
        else if (state == ArvionModule::InternalState::DEVICE_UPDATE)
            setState(State::UPDATING_INTERNALLY);
        if (state == ArvionModule::InternalState::OPERATIONAL && now - heldSince > timings.operationalHold)
            break;
        if (state == ArvionModule::InternalState::START && now - heldSince > timings.startHold)
            break;
        // Ends the wait at once, without a hold time; the steps after the loop are the same as for
        // a settled unit.
        if (state == ArvionModule::InternalState::CRITICAL_ERROR)
            break;
        if (now - begin > timings.settleLimit)
            break;
    }
    // Decided by the clock again and not by the reason for leaving the loop, so a state that
    // settled only after the limit counts as a timeout too.
    if (Clock::now() - begin > timings.settleLimit) {
        {
            std::lock_guard lock(m_mutex);
            m_error = FWUpdateError(E::OPERATIONAL_STATE_TIMEOUT);
        }
        torvel.stopLiveData(*this);
        return;
    }
    if (!run.bootloaderMode) {
        const auto serial = torvel.getTorvelProductionData().snapshot().torvelSerialNumber;
        // A unit that gives no serial is treated like a different one.
        if (!serial || *serial != m_serialBefore.load()) {
            {
                std::lock_guard lock(m_mutex);
                m_error = FWUpdateError(E::DIFFERENT_TORVEL_DETECTED);
            }
            torvel.stopLiveData(*this);
            return;
        }
    }
    // Read again now that the unit has settled, and before runAll, because permanentAction
    // compares this value.
    m_toVersion = torvel.getStatus().getSoftwareVersion();
    runAll();
    torvel.stopLiveData(*this);
}

void FWUpdater::uploadReport(const Run& run)
{
    BreFWUpdateReport report;
    const auto error = getError();
    UpdateLog entry;
    entry.fromVersion = BreFWUpdateReport::versionText(m_fromVersion.load());
    // With an error the target version is left as empty text, since no version was confirmed.
    entry.toVersion = error ? QString() : BreFWUpdateReport::versionText(m_toVersion.load());
    entry.succeeded = !error;
    report.results = std::vector<UpdateLog>{entry};
    if (error)
        report.errors = std::vector<ProcessError>{*error};
    report.bike = data::BreBikeReport(*data::TorvelModelRecordSource::fromTorvel(run.torvel));
    report.header = data::GantrelReport();
    const ProcessContext::Providers context = ProcessContext::current();
    // Without a role provider the literal word "null" takes the role's place in the object name,
    // so the name keeps its three parts.
    QString role = QStringLiteral("null");
    if (context.role) {
        const auth::AuthRoles current = context.role();
        role = current == auth::AuthRoles::VELKO_SUPERUSER ? QStringLiteral("SUPERUSER")
               : current == auth::AuthRoles::VELKO_SERVICE ? QStringLiteral("SERVICE")
                                                           : auth::toString(current);
    }
    ProcessReportUpload::Report upload;
    upload.name = QStringLiteral("process_") + QString::number(REPORT_PROCESS_CODE) + "/" + role + "/"
                  + report.getReportId() + QStringLiteral(".json");
    upload.content = report.toJSONString();
    {
        std::lock_guard lock(m_mutex);
        // Kept before the upload starts, so getLastReport has the report whatever becomes of the
        // upload.
        m_lastReport = report;
    }
    ProcessReportUpload::start(std::move(upload), m_settings.uploader, m_settings.runAsync);
}

} // namespace gantrel::core::process::FWUpdate
