#pragma once
// The Quorra motor flash fix: treats a motor the main window found in need of it, without a
// window of its own. It classifies a motor whose flash state is still NA, keeps its custom
// maximum speeds in the local record store, disables a motor running firmware of the affected
// window and - with the technician's consent - installs the built-in motor fix firmware and
// restores the backed-up parameters with legal values, rebuilds the data of an erased motor from
// the factory database, re-enables a motor an earlier run disabled, corrects a known wrong OEM
// wheel circumference, finds a further firmware update for the bike and reports the run (cloud
// report, local record, the motor's FLASH_REPORTED flag).
//
// One process-wide instance (getInstance). The main window, before each start: sets the progress
// notifier, observes the process ("changed" fires on every state change, on the firing thread;
// getState() gives the new state), sets the initial and the current snapshot to the flash status
// that triggered the run, then calls startProcess(false). While the run waits in
// WAITING_USER_CONSENT it answers with answerConsent(). Back at IDLE it reads the current
// snapshot, isUpdateAttempted() and getFurtherUpdateBundle().
//
// Threads: the run executes on the process's worker thread; the bike's records release the wait
// points on the dispatcher threads (handlers only store a field and release); the consent comes
// from the UI thread; the firmware updater calls the caller operations from its worker. The wait
// points are class-wide: one run at a time. Fields read across threads are guarded.
#include "core/process/quorra/FWUpdate/QorFWUpdateReport.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "core/process/quorra/QorProcessBase.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "core/process/quorra/motorflashfix/QorMotorFlashFixError.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/parameters/Parameters.h"
#include "utility/ProgressNotifier.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::core::process::motorflashfix {

class QorMotorFlashFix : public QorProcessBase, public FWUpdate::QorFirmwareUpdateCaller
{
public:
    // Declaration order is the ordinal.
    enum class State { IDLE, RUNNING, WAITING_USER_CONSENT, FIRMWARE_UPDATE, APPLYING_FIX, ATTEMPT_AUTOMATIC_RECOVERY };
    static QString toString(State state);

    // The process code in the report's object name.
    static constexpr int PROCESS_CODE = 273;
    // A maximum speed not worth saving.
    static constexpr double DefaultMaxSpeed = 25.0;
    // The wrong OEM wheel circumference of one bike maker and its correction.
    static constexpr std::int32_t WrongOemWheelCircumference = 2650;
    static constexpr std::int32_t CorrectedOemWheelCircumference = 2265;

    using Bundle = std::shared_ptr<const quorra::FirmwareBundle>;

    struct Timings
    {
        // The torque sensor's hardware id arriving through its parameter set.
        std::chrono::milliseconds tsIdWait{1200};
        // The further-update check: the motor's next heart-beat, the sensor back in its application.
        std::chrono::milliseconds motorHeartBeatWait{2000};
        std::chrono::milliseconds tsUpWait{2000};
        // The display back in its application, and its serial number read.
        std::chrono::milliseconds displayUpWait{2000};
        std::chrono::milliseconds displaySerialWait{1000};
        // A flash status after the fix firmware was written.
        std::chrono::milliseconds fixedStatusWait{1000};
        // The least time an automatic recovery takes (the motor settles after its restart).
        std::chrono::milliseconds recoveryMinimum{10000};
        // One request of a fresh flash status, and the status after the flash was deleted.
        std::chrono::milliseconds flashStatusWait{2000};
        std::chrono::milliseconds deletedStatusWait{5000};
        // One wait for a motor heart-beat around its restarts.
        std::chrono::milliseconds heartBeatWait{1200};
        // Another caller's updater run: how often its end is checked and how long it is awaited.
        std::chrono::milliseconds foreignRunPoll{250};
        std::chrono::milliseconds foreignRunLimit{600000};
    };

    struct Settings
    {
        Timings timings;
        // The Quorra firmware updater; QorFWUpdater::getInstance when empty.
        std::function<std::shared_ptr<FWUpdate::QorFWUpdater>()> updater;
        // The built-in fix bundle; FirmwareBundle::getFixMotorBundle when empty.
        std::function<Bundle()> fixBundle;
        // The factory database's answer (torque-sensor hardware id, display serial number);
        // BikeRecoveryService when empty.
        std::function<std::optional<quorra::parameters::Parameters>(const QString&, const QString&)> recover;
        // Puts a report under an object name; ProcessLogUploader::uploadLog when empty.
        std::function<bool(const QString& content, const QString& name)> uploader;
        // Runs a task on the shared pool; QThreadPool::globalInstance when empty.
        std::function<void(std::function<void()>)> runAsync;
        // Eight random characters (0-9, A-Z, a-z) for an identifier of last resort.
        std::function<QString()> randomText;
        // The bike data of the report; QorBikeReport::collectBikeData when empty.
        std::function<std::optional<data::QorBikeReport>()> bikeData;
    };

    // The program's instance, made on first request from the current process context.
    static std::shared_ptr<QorMotorFlashFix> getInstance();
    // Replaces the process-wide instance by one with these settings (tests).
    static std::shared_ptr<QorMotorFlashFix> replaceInstance(Settings settings);

    // Made by getInstance / replaceInstance only (public for ProcessBase::create).
    explicit QorMotorFlashFix(Settings settings);
    ~QorMotorFlashFix() override;

    // --- the main window's side ----------------------------------------------------------------
    void setProgressNotifier(std::shared_ptr<utility::ProgressNotifier> notifier);
    void setInitialSnapshot(const quorra::motor::MotorFlashStatus& status);
    void setCurrentSnapshot(const quorra::motor::MotorFlashStatus& status);
    std::optional<quorra::motor::MotorFlashStatus> getInitialSnapshot() const;
    std::optional<quorra::motor::MotorFlashStatus> getCurrentSnapshot() const;
    // The technician's answer to the consent question (releases the consent wait point).
    static void answerConsent(bool yes);
    void answerUserConsent(bool yes) { answerConsent(yes); }

    State getState() const { return m_state.load(); }
    bool isUpdateAttempted() const { return m_updateAttempted.load(); }
    bool isUserDeclined() const { return m_userDeclined.load(); }
    // A bundle some module of the bike can still be updated with; nullptr when none.
    Bundle getFurtherUpdateBundle() const;
    std::optional<FWUpdate::QorFWUpdateReport> getUpdateReport() const;
    QString getDriveUnitIdentifier() const;
    std::optional<QString> getTorqueSensorHardwareId() const;
    std::optional<QString> getDisplaySerialNumber() const;

    // --- the firmware updater's caller --------------------------------------------------------
    void handleDeviceProgress(quorra::DeviceRole role, double fraction) override;
    void handleDeviceResult(quorra::DeviceRole role, bool success) override;
    void handleUpdaterState(FWUpdate::QorFWUpdater::State state) override;

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override;
    void log(const QString& text, LOG_LEVEL level) override;
    void onCreate() override;
    void onDestroy() override;
    void onFail() override;
    void onInterrupted() override;
    void onSuccess() override;

private:
    using Parameters = quorra::parameters::Parameters;
    using FlashState = quorra::motor::FlashState;
    using E = QorMotorFlashFixError::E;

    void setState(State state);
    void goToIdle();
    void removeSubscriptions();
    void fix();
    void initVariables();
    void subscribe();
    void takeHardwareId(const QString& hardwareId);
    void learnTorqueSensorId();
    void classify();
    void saveSpeeds(const QString& identifier);
    void handleForbiddenFirmware();
    // Flashes the fix firmware; true when the updater passed the motor.
    bool runFixUpdate();
    void recoverAutomatically();
    void reEnable();
    void findFurtherUpdate();
    void correctOemWheel();
    void sendReport();

    // The motor's configuration: its flash status again, a backup of its parameters (and whether
    // the motor answered every part of it), the deletion of its configuration flash, the restore
    // with legal values, and a write with restart and read-back.
    void refreshFlashStatus();
    std::optional<Parameters> backUpFlash(bool* complete = nullptr);
    void deleteFlash();
    bool restoreAndLegalize(const std::optional<Parameters>& backup);
    bool writeMotorParameters(const Parameters& set);

    void writeState(FlashState state);
    void report(E error);
    std::shared_ptr<FWUpdate::QorFWUpdater> updater() const;
    // Waits, within the bound, until no run of the updater is going on.
    bool awaitUpdaterIdle(FWUpdate::QorFWUpdater& updater);
    quorra::motor::MotorFlashStatus initial() const;
    quorra::motor::MotorFlashStatus current() const;

    const Settings m_settings;
    std::atomic<State> m_state{State::IDLE};
    std::atomic<bool> m_updateAttempted{false};
    std::atomic<bool> m_userDeclined{false};
    std::atomic<bool> m_subscribing{false};

    mutable std::mutex m_mutex; // the fields below
    std::optional<quorra::motor::MotorFlashStatus> m_initial;
    std::optional<quorra::motor::MotorFlashStatus> m_current;
    std::optional<QString> m_tsHardwareId;
    std::optional<QString> m_displaySerial;
    QString m_driveUnitIdentifier;
    Bundle m_furtherUpdateBundle;
    std::optional<FWUpdate::QorFWUpdateReport> m_updateReport;
    std::shared_ptr<utility::ProgressNotifier> m_progressNotifier;
    Bundle m_fixBundle;
};

} // namespace gantrel::core::process::motorflashfix
