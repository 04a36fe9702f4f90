#pragma once
// The Quorra firmware updater: brings a Quorra bike's display, battery, motor, torque sensor and
// range extender to the images of a firmware bundle, in eight numbered steps of the process
// framework, and reports the run (state changes, module progress and results) to the one caller
// that started it. The online check of the maker's latest bundle, the download of a bundle known
// only by its manifest, the two cache files of the working folder and the intake of local
// firmware files are its bundle source's (QorFirmwareBundleSource); the updater forwards to it.
//
// One updater serves the program (getInstance); tests make their own with shorter timings.
//
// Threads: the starts, requestStop, answerBootloaderWrite and getOnlineBundle come from the UI
// thread or a window's worker; the steps, the end hooks and goToIdle run on the process's
// threads; checkForFWUpdate runs on its caller's thread, one check at a time; the report upload
// runs on the shared pool. State, flags, bundles, caller and results are guarded or atomic.
#include "core/process/FWUpdate/FWUpdaterSupport.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateLog.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateReport.h"
#include "core/process/quorra/FWUpdate/QorFirmwareBundleSource.h"
#include "core/process/quorra/FWUpdate/QorFlashPlan.h"
#include "core/process/quorra/QorProcessBase.h"
#include "quorra/DeviceRole.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/FirmwareType.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleType.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/parameters/Writer.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::quorra {
class FirmwareHistory;
class QuorraModule;
} // namespace gantrel::quorra

namespace gantrel::core::process::FWUpdate {

class QorFirmwareUpdateCaller;

class QorFWUpdater : public QorProcessBase
{
public:
    // Declaration order is the ordinal.
    enum class State {
        IDLE,
        START,
        DOWNLOADING_BUNDLE,
        PERFORMING_PRE_DOWNGRADE_ACTIONS,
        WAITING_BATTERY_DETECTION,
        WAITING_BATTERY_SOC,
        WAITING_FLASH_BL_CONFIRMATION,
        WAITING_DISPLAY_BOOTLOADER,
        FLASHING_DISPLAY_FIRMWARE,
        WAITING_MOTOR_BOOTLOADER,
        FLASHING_MOTOR_FIRMWARE,
        PERFORMING_POST_DOWNGRADE_ACTIONS,
        WAITING_TS_BOOTLOADER,
        FLASHING_TS_FIRMWARE,
        WAITING_RE_BOOTLOADER,
        FLASHING_RE_FIRMWARE,
        WAITING_BATTERY_BOOTLOADER,
        FLASHING_BATTERY_FIRMWARE,
        FINISHED_WITH_ERROR,
        FINISHED_SUCCESSFULLY,
        FINISHED,
        EXITED_BY_USER,
    };
    enum class FWUpdateResult { NA, PENDING, ONGOING, SKIPPED, STOPPED, PASSED, FAILED };
    using UpdateLog = QorFWUpdateLog;
    using Bundle = std::shared_ptr<const quorra::FirmwareBundle>;
    using Results = std::map<quorra::DeviceRole, FWUpdateResult>;

    static QString toString(State state);
    static QString toString(FWUpdateResult result);

    // Step numbers.
    static constexpr std::int32_t STEP_IDLE_START = 0;
    static constexpr std::int32_t STEP_CHECKING_BUNDLE = 1;
    static constexpr std::int32_t STEP_FLASHING_DISPLAY = 2;
    static constexpr std::int32_t STEP_FLASHING_BATTERY = 3;
    static constexpr std::int32_t STEP_FLASHING_MOTOR = 4;
    static constexpr std::int32_t STEP_FLASHING_TORQUE_SENSOR = 5;
    static constexpr std::int32_t STEP_FLASHING_RANGE_EXTENDER = 6;
    static constexpr std::int32_t STEP_IDLE_STOP = 7;

    // The cache files in the working folder.
    static inline const QString FW_CACHE_FILE = QorFirmwareBundleSource::FW_CACHE_FILE;
    static inline const QString MANIFEST_CACHE_FILE = QorFirmwareBundleSource::MANIFEST_CACHE_FILE;
    // The SHA-1 text of a digest that is not available.
    static inline const QString INVALID_SHA1 = QorFirmwareBundleSource::INVALID_SHA1;
    // The process code in the uploaded report's name.
    static constexpr int REPORT_PROCESS_CODE = 310;

    // The bundle source's waits (web service, online bundle lifetime) and the run's.
    struct Timings : QorFirmwareBundleSource::Timings
    {
        // One wait of the battery check for a charge-health record.
        std::chrono::milliseconds batteryHealthWait{1000};
        // The least state of charge (percent) for a bootloader write.
        int minimumBatterySoC = 10;

        // One wait for a module's next heart-beat (detection, returns, follow-ups).
        std::chrono::milliseconds heartBeatWait{1200};
        // Bootloader capture: the limit when none is given, the pause after a restart request,
        // and the wait for each of the two heart-beats in bootloader mode.
        std::chrono::milliseconds bootloaderCatchLimit{180000};
        std::chrono::milliseconds catchRestartPause{30};
        std::chrono::milliseconds catchHeartBeatWait{150};
        // The technician's answer to the bootloader-write question.
        std::chrono::milliseconds confirmationWait{300000};
        // Downgrade actions: after ending a commanded run, after the deletion, between writes.
        std::chrono::milliseconds commandStopPause{500};
        std::chrono::milliseconds deleteConfigPause{1000};
        std::chrono::milliseconds writeBackPause{500};
        // Battery: the motor's wait after its bootloader request, and the battery's return.
        std::chrono::milliseconds motorToBootloaderWait{200};
        std::chrono::milliseconds batteryReturnLimit{10000};
        // Torque sensor after its DTC_INHIBIT write.
        std::chrono::milliseconds tsWritePause{50};
        // Display: after a bootloader request, between checks for its serial bootloader, the
        // time its bootloader has to report a version, the poll for it, and its return.
        std::chrono::milliseconds displayRestartPause{500};
        std::chrono::milliseconds displayBootloaderPoll{600};
        std::chrono::milliseconds displayVersionLimit{1000};
        std::chrono::milliseconds displayVersionPoll{50};
        std::chrono::milliseconds displayReturnWait{15000};
    };

    struct Settings
    {
        Timings timings;
        // The working folder of the cache files; the program's (~/.velko) when none.
        std::optional<QString> cacheFolder;
        // The web service; the deployment setting "webservice.baseUrl" when none.
        std::optional<QUrl> webServiceBase;
        // The current time; QDateTime::currentDateTime when empty.
        std::function<QDateTime()> clock;
        // Puts a report under an object name; ProcessLogUploader::uploadLog when empty.
        std::function<bool(const QString& content, const QString& name)> uploader;
        // Runs a task on the shared pool; QThreadPool::globalInstance when empty.
        std::function<void(std::function<void()>)> runAsync;
    };

    // The program's updater, made on first use.
    static std::shared_ptr<QorFWUpdater> getInstance();

    // The program uses getInstance; made directly only by tests (through ProcessBase::create).
    QorFWUpdater();
    explicit QorFWUpdater(Settings settings);
    ~QorFWUpdater() override;

    // ---- starts: each returns at once; false, changing nothing, while a run is going on -------
    // Whole bundle: every module, modules that cannot be updated are passed over.
    bool start(std::shared_ptr<QorFirmwareUpdateCaller> caller, Bundle bundle, bool downgrade);
    // Selected modules.
    bool start(std::shared_ptr<QorFirmwareUpdateCaller> caller, Bundle bundle, bool display, bool motor,
               bool torqueSensor, bool battery, bool rangeExtender, bool askBeforeBootloaderWrite, bool downgrade);
    // One image of one module type.
    bool start(std::shared_ptr<QorFirmwareUpdateCaller> caller, const QByteArray& image, quorra::ModuleType moduleType,
               quorra::FirmwareType firmwareType, std::int64_t version, bool downgrade);
    // One image from a local file (parseBinFile).
    bool start(std::shared_ptr<QorFirmwareUpdateCaller> caller, const std::filesystem::path& file,
               quorra::ModuleType moduleType, quorra::FirmwareType firmwareType, std::int64_t version, bool downgrade);

    // What the bike tells of the module an image of a module type is for, read before a start
    // so that the technician can be asked before anything is sent. Sends nothing; any thread.
    struct ModuleReport
    {
        quorra::DeviceRole role = quorra::DeviceRole::NA;
        // Its heart-beats are heard (application or bootloader).
        bool present = false;
        // The module type it reports, while it is present and has told one.
        std::optional<quorra::ModuleType> reportedType;
    };
    ModuleReport moduleFor(quorra::ModuleType moduleType) const;

    // The technician's stop: sets the stop request; during a bootloader wait also stops the process.
    void requestStop();
    // The technician's answer to the bootloader-write question, from the run's caller only.
    void answerBootloaderWrite(const QorFirmwareUpdateCaller* from, bool write);

    // ---- online bundle (through the bundle source) ------------------------------------------------
    // The bundle of the last online check while it is at most two hours old; forgotten after.
    Bundle getOnlineBundle();
    // The online check on the calling thread, one at a time; never fails (a stop of the calling
    // worker passes as utility::InterruptedError).
    void checkForFWUpdate();
    // Every published bundle whose manifest matches its digest into the release history.
    void fetchAllBundles();
    // Why no online check can reach the web service (its address is not configured), or
    // nullopt when one is configured.
    std::optional<QString> webServiceProblem() const;
    // The cache file when it exists, is readable and its SHA-1 text equals the hash exactly.
    std::optional<std::filesystem::path> checkCashedFW(const std::optional<QString>& hash) const;
    std::optional<std::filesystem::path> checkCashedManifest(const std::optional<QString>& hash) const;
    // SHA-1 as 40 lower-case hex digits; "invalid" when the file cannot be read.
    static QString createSha1(const std::filesystem::path& file);
    static QString createSha1(const QByteArray& bytes);
    // The full bundle of a manifest bundle, checked against the published digest before it is
    // cached or built; any failure throws UPDATE_SERVER_DOWN.
    Bundle downloadBundle(const quorra::FirmwareBundle& manifestBundle);
    // The manifest as the cache keeps it: compact JSON in the reader's key order, as ASCII.
    static std::optional<QByteArray> manifestCacheText(const QString& manifestText);

    // ---- intake ---------------------------------------------------------------------------------
    // A firmware file's bytes; empty when it cannot be read.
    static QByteArray parseBinFile(const std::filesystem::path& file);
    // A display package's "initPacket" (.dat) and "firmware" (.bin); what was found before a failure.
    static std::map<QString, QByteArray> parseZipFile(const QByteArray& package);
    // The bundle check step: download a manifest bundle, refuse a missing, outdated or invalid one.
    void checkBundle();

    // ---- battery check --------------------------------------------------------------------------
    // The battery watcher's work: hands a charge-health record to the battery check.
    void handleBatteryChargeHealth(const quorra::battery::BatteryChargeHealth& record);
    // Holds the run until a battery reports at least 10 % charge or a stop is requested, showing
    // WAITING_BATTERY_DETECTION or WAITING_BATTERY_SOC meanwhile. No time limit.
    void checkBatteryHealth();

    // ---- state ----------------------------------------------------------------------------------
    void setState(State state);
    State getState() const { return m_state.load(); }
    using ProcessBase::reportUniqueError;
    void reportUniqueError(QorFWUpdateError::E row, const QStringList& details = {});

    Results getResults() const;
    FWUpdateResult getResult(quorra::DeviceRole role) const;
    std::vector<UpdateLog> getUpdateLog() const;
    QorFWUpdateReport getCurrentReport() const;
    std::shared_ptr<QorFirmwareUpdateCaller> getCaller() const;
    Bundle getUpdateBundle() const;
    // A run is going on or still ending (until goToIdle is done); a start is refused meanwhile.
    bool isBusy() const { return m_active.load(); }
    bool isStopRequested() const { return m_stopRequest.load(); }
    bool isAutomatic() const { return m_automatic.load(); }
    bool isDowngrade() const { return m_downgrade.load(); }
    bool isAskBeforeBootloaderWrite() const { return m_askBeforeBootloaderWrite.load(); }
    // Whether the motor's configuration flash was deleted in this run and not yet restored.
    bool isConfigDeleted() const { return m_configDeleted.load(); }

    // The main window's online check, started at the end of every run: installed by the main
    // window for every updater, removed (empty) before the window goes. Once this returns, the
    // previous starter is not running and is never called again.
    static void setOnlineCheckStarter(std::function<void()> starter);
    // Where fetchAllBundles hands the verified bundles.
    void setReleaseHistory(std::shared_ptr<quorra::FirmwareHistory> history);

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override;
    void log(const QString& text, LOG_LEVEL level) override;
    void onCreate() override {}
    void onDestroy() override {}
    void onFail() override;
    void onInterrupted() override;
    void onSuccess() override;

    // Brings a CAN module into its bootloader and confirms it runs there (two heart-beats in a
    // row in bootloader mode); false when not caught within the limit (below 1: three minutes)
    // or when a stop is requested. A stop of the worker passes as utility::InterruptedError.
    bool catchBootloader(quorra::QuorraModule& module, utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch,
                         std::int64_t limitMs);
    // Saves the motor's stored parameters and has it delete its configuration flash before an
    // older application is written; false after PRE_DOWNGRADE_ACTIONS_FAILED.
    bool handlePreDowngrade();
    // Writes the saved parameters back into the motor; POST_DOWNGRADE_ACTIONS_FAILED on failure.
    void handlePostDowngrade();

    // The module steps (QorModuleFlasher).
    void flashDisplay();
    void flashBattery();
    void flashMotor();
    void flashTorqueSensor();
    void flashRangeExtender();

private:
    friend class QorModuleFlasher;

    struct RunSetup
    {
        std::shared_ptr<QorFirmwareUpdateCaller> caller;
        Bundle bundle;
        // Makes the bundle once the start has been accepted (single-firmware starts).
        std::function<Bundle()> makeBundle;
        bool automatic = false;
        bool askBeforeBootloaderWrite = false;
        bool downgrade = false;
        bool continueOnFailure = true;
        std::vector<std::int32_t> skip;
    };

    // One wait for the next value of a latch; the value itself is not used.
    template <typename T>
    void awaitNext(utility::RepeatableCountDownLatch<T>& latch, std::chrono::milliseconds limit)
    {
        (void)latch.awaitResultInterruptible(limit);
    }
    static void pause(std::chrono::milliseconds duration);
    // The module's restart (true: into its bootloader) through its own class.
    void restartModule(quorra::QuorraModule& module, bool toBootloader);
    // Waits up to `waits` heart-beats for the module to be back in its application.
    bool awaitApplication(quorra::QuorraModule& module, utility::RepeatableCountDownLatch<quorra::HeartBeat>& latch,
                          int waits);
    void addUpdateLog(const quorra::FirmwareBundle::FirmwareEntry& entry, std::optional<std::int64_t> from, bool ok);
    // An empty image of the role's firmware is refused before the module is touched.
    bool refuseEmptyImage(quorra::DeviceRole role);
    // The motor's restore after its configuration flash was deleted, when it is back.
    void restoreAfterDeletion();

    bool startRun(RunSetup setup);
    void reset();
    void resetResults();
    void setResult(quorra::DeviceRole role, FWUpdateResult result);
    // A module step's end with an error: reports the error row, then sets the module's result.
    void fail(quorra::DeviceRole role, QorFWUpdateError::E row, FWUpdateResult result = FWUpdateResult::FAILED);
    // Sets the result only while the role's result is `from`.
    void replaceResult(quorra::DeviceRole role, FWUpdateResult from, FWUpdateResult to);
    void setOnlineBundle(Bundle bundle);
    void setUpdateBundle(Bundle bundle);

    void goToAction();
    // The end hooks' shared course (FWUpdaterSupport::endRun).
    void endRun(FWUpdaterSupport::RunEnd end);
    void goToIdle();

    QDateTime now() const;

    Settings m_settings;
    // The online bundle, the cache files and the local files.
    QorFirmwareBundleSource m_source;

    mutable std::mutex m_mutex; // update bundle, caller, results, log, report
    Bundle m_updateBundle;
    std::shared_ptr<QorFirmwareUpdateCaller> m_caller;
    Results m_results;
    std::vector<UpdateLog> m_updateLog;
    QorFWUpdateReport m_currentReport;

    std::atomic<State> m_state{State::IDLE};
    // From a start that was accepted to the end of goToIdle: a second start is refused.
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_bootloaderWait{false};
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_confirmationAsked{false};
    std::atomic<bool> m_askBeforeBootloaderWrite{false};
    std::atomic<bool> m_automatic{false};
    std::atomic<bool> m_downgrade{false};
    // Set once DeleteConfigFLASH went out in this run; cleared when the restore ran.
    std::atomic<bool> m_configDeleted{false};
    // The motor's parameters saved before a downgrade; worker thread only.
    std::optional<quorra::parameters::Writer> m_writeBack;

    // Heart-beat latches of the modules, fed while a run is active, and the technician's answer.
    utility::RepeatableCountDownLatch<quorra::HeartBeat> m_displayHeartBeat;
    utility::RepeatableCountDownLatch<quorra::HeartBeat> m_motorHeartBeat;
    utility::RepeatableCountDownLatch<quorra::HeartBeat> m_batteryHeartBeat;
    utility::RepeatableCountDownLatch<quorra::battery::BatteryChargeHealth> m_batteryChargeHealth;
    utility::RepeatableCountDownLatch<quorra::HeartBeat> m_tsHeartBeat;
    utility::RepeatableCountDownLatch<quorra::HeartBeat> m_reHeartBeat;
    utility::RepeatableCountDownLatch<bool> m_bootloaderWriteConfirmation;
};

} // namespace gantrel::core::process::FWUpdate
