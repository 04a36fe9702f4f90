#pragma once
// The Torvel unit's firmware updater: flashes the unit's application firmware, online (the
// maker's latest firmware for the unit's variant, downloaded, checked against its published
// SHA-1 and cached) or from the bytes of a local file, through the unit's bootloader with up to
// three attempts; then waits for the unit to come back, follows its internal state while it
// finishes, checks that the same unit came back, runs the post-install actions and uploads a
// report of the run.
//
// One updater serves the program (getInstance); tests make their own with shorter timings.
// It fires "changed" on every state change; observers read getState and getError.
//
// Threads: the starts and stop come from the UI thread; each run has a worker of its own, each
// flashing attempt a thread of its own, and the unit runs the transfer on a further thread. A
// stop is seen by the worker and by the flashing thread before the unit is restarted and before
// the transfer starts; a transfer already running is not cut off, and a new start's transfer
// waits for it. A start is refused while a run is going on.
#include "core/process/brenna/FWUpdate/BreFWUpdateReport.h"
#include "core/process/brenna/FWUpdate/FWUpdateError.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/Observable.h"
#include "utility/SubscriptionGate.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::process::FWUpdate {

class FWUpdater : public utility::Observable
{
public:
    // Declaration order is the ordinal.
    enum class State {
        IDLE,
        START,
        DOWNLOADING,
        WAITING_BOOTLOADER,
        FLASHING,
        WAITING_REBOOT_AFTER_FLASHING,
        MOTOR_CALIBRATION,
        UPDATING_INTERNALLY,
        DOING_POST_INSTALL_ACTIONS,
        FINISHED_WITH_ERROR,
        FINISHED_SUCCESSFULLY,
    };
    static QString toString(State state);

    using UpdateLog = BreFWUpdateReport::UpdateLog;
    using Action = std::function<void()>;
    using Notifier = std::shared_ptr<utility::FirmwareUpdaterNotifier>;

    // The cache files of the two firmware types in the working folder.
    static inline const QString ARVION_CACHE_FILE = QStringLiteral("a_latest_fw_cache");
    static inline const QString FERROW_PALVIN_CACHE_FILE = QStringLiteral("fp_latest_fw_cache");
    // The process code in the uploaded report's name.
    static constexpr int REPORT_PROCESS_CODE = 334;
    static constexpr int FLASH_ATTEMPTS = 3;
    // Below this new software version no post-install step runs.
    static constexpr double POST_INSTALL_VERSION = 2.01;

    // Every wait of a run; each ends at once on stop.
    struct Timings
    {
        // The unit's application back after a positive transfer.
        std::chrono::milliseconds rebootWait{45000};
        // One wait for the next live-data record while the unit finishes internally.
        std::chrono::milliseconds liveDataSlice{1500};
        // OPERATIONAL held this long, or START held this long, ends the following.
        std::chrono::milliseconds operationalHold{7000};
        std::chrono::milliseconds startHold{3000};
        // The whole following of the internal state.
        std::chrono::milliseconds settleLimit{85000};
        // Bootloader mode: between two restart requests while the bootloader does not show.
        std::chrono::milliseconds bootloaderPoll{100};
    };

    struct Settings
    {
        Timings timings;
        // The working folder of the cache files; the program's when none.
        std::optional<QString> cacheFolder;
        // The web service; the deployment setting "webservice.baseUrl" when none.
        std::optional<QUrl> webServiceBase;
        // The unit; BrennaProcessContext::current().torvel when empty.
        std::function<std::shared_ptr<arvion::torvel::Torvel>()> torvel;
        // Puts a report under an object name; ProcessLogUploader::uploadLog when empty.
        std::function<bool(const QString& content, const QString& name)> uploader;
        // Runs a task on the shared pool; QThreadPool::globalInstance when empty.
        std::function<void(std::function<void()>)> runAsync;
        // The support-profile migration of a unit passing 2.2 (the riding-behaviour record
        // matched against the older firmware's presets, the replacement written). Empty: the
        // program's (setProfileMigration), or nothing when none is installed.
        std::function<void(arvion::torvel::Torvel&)> profileMigration;
    };

    // The program's updater, made on first use.
    static std::shared_ptr<FWUpdater> getInstance();
    // The program's support-profile migration (installed by the code that owns the profiles).
    static void setProfileMigration(std::function<void(arvion::torvel::Torvel&)> migration);

    FWUpdater();
    explicit FWUpdater(Settings settings);
    // Stops the run and joins its threads.
    ~FWUpdater() override;
    FWUpdater(const FWUpdater&) = delete;
    FWUpdater& operator=(const FWUpdater&) = delete;

    // Online update; returns at once. False, changing nothing, when the unit's application is
    // not connected or a run is going on. Blocks for the unit's system-information answer.
    bool startOnline(bool withPostInstallActions, Notifier downloadNotifier, Notifier flashNotifier,
                     std::vector<Action> actions = {});
    // Update from a local file's bytes; returns at once. False while a run is going on.
    bool startManual(bool bootloaderMode, bool withPostInstallActions, const QByteArray& firmware,
                     Notifier flashNotifier, std::vector<Action> actions = {});
    // Ends the run: its waits end at once, no restart and no transfer starts after it; IDLE.
    void stop();

    State getState() const { return m_state.load(); }
    std::optional<FWUpdateError> getError() const;
    // Why the transfer of the run's last attempt failed, in the transfer's words (the bootloader
    // refused the image, ...); none when that attempt's transfer gave no reason.
    std::optional<QString> flashFailureReason() const;
    // Why no online update can reach the web service (its address is not configured), or
    // nullopt when one is configured.
    std::optional<QString> webServiceProblem() const;
    double getFromVersion() const { return m_fromVersion.load(); }
    double getToVersion() const { return m_toVersion.load(); }
    // A run is going on (from an accepted start to the end of its worker).
    bool isBusy() const { return m_active.load(); }
    // The report of the last run that reached it.
    std::optional<BreFWUpdateReport> getLastReport() const;

    // Firmware type by unit variant: 1 for variants after ARVION, 0 otherwise (NA included).
    static int firmwareType(int variantOrdinal);

private:
    class Listener;
    struct Run
    {
        std::shared_ptr<arvion::torvel::Torvel> torvel;
        bool bootloaderMode = false;
        Notifier flashNotifier;
        std::vector<Action> actions;
    };

    bool begin(Run run, bool online, int type, Notifier downloadNotifier, const QByteArray& firmware);
    // The console's one line on how the run ended: the firmware's source, the version it brought
    // or the error that ended it.
    void printClosingLine(bool succeeded) const;
    void resetState(const std::vector<Action>& actions, bool withPostInstallActions);
    void runOnline(const Run& run, int type, const Notifier& downloadNotifier);
    void startFlashingFirmware(const Run& run, const QByteArray& firmware);
    // Up to three attempts; true when the unit came back after a positive one.
    bool flash(const Run& run, const QByteArray& firmware);
    void flashingThread(const Run& run, const QByteArray& firmware, const std::shared_ptr<Listener>& listener);
    void notifyFlashingResult(std::uint64_t attempt, bool result);
    bool isCurrentAttempt(std::uint64_t attempt) const;
    void doPostInstallActions(const Run& run);
    void runActions();
    void uploadReport(const Run& run);
    void permanentAction(const Run& run);

    std::optional<std::filesystem::path> checkCashed(int type) const;
    bool checkForFWUpdate();
    std::optional<QByteArray> download(int type, const Notifier& notifier);
    std::filesystem::path cacheFile(int type) const;
    std::optional<QUrl> webServiceBase() const;

    void setState(State state);
    // The transfer's state change, taken only while the run is in its flashing attempts.
    void advanceState(State to);
    void fail(FWUpdateError::E row);
    bool hasError() const;
    void subscribe(const std::shared_ptr<arvion::torvel::Torvel>& torvel);
    void onStatus(arvion::torvel::Torvel& torvel);
    void onLiveData();
    std::shared_ptr<arvion::torvel::Torvel> unit() const;

    const Settings m_settings;

    std::atomic<State> m_state{State::IDLE};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_waitingForBootloader{false};
    std::atomic<double> m_fromVersion{0.0};
    std::atomic<double> m_toVersion{0.0};
    std::atomic<std::int64_t> m_serialBefore{0};

    mutable std::mutex m_mutex; // error, actions, query results, report, the wait conditions below
    std::condition_variable_any m_changed;
    std::optional<FWUpdateError> m_error;
    std::atomic<bool> m_onlineRun{false};
    std::optional<QString> m_flashFailure;
    std::vector<Action> m_postInstallActions;
    QString m_latestPath[2];
    QString m_latestHash[2];
    std::optional<BreFWUpdateReport> m_lastReport;
    // The current attempt and its result; results of other attempts are ignored.
    std::uint64_t m_attempt = 0;
    std::optional<bool> m_attemptResult;
    bool m_applicationBack = false;
    bool m_bootloaderShown = false;
    std::uint64_t m_liveDataCount = 0;

    std::mutex m_runMutex; // worker, flashing thread, subscriptions
    utility::WorkerThread m_worker;
    utility::WorkerThread m_flashing;
    std::shared_ptr<arvion::torvel::Torvel> m_subscribed;
    std::shared_ptr<utility::PropertyChangeListener> m_statusListener;
    std::shared_ptr<utility::PropertyChangeListener> m_liveDataListener;
    // Shut by the destructor: no notice runs into a going updater.
    std::shared_ptr<utility::SubscriptionGate> m_deliveries = std::make_shared<utility::SubscriptionGate>();
};

} // namespace gantrel::core::process::FWUpdate
