#pragma once
// The Brenna torque-sensor calibration: the Torvel unit calibrates itself; this process starts
// the tool's heart-beat, waits until the unit is operational, asks it to start its user
// calibration, follows the unit's calibration sub-state through the live data until it is done
// or left, judges the unit's calibration errors, stops the calibration on the unit and, when the
// unit really began calibrating, uploads a JSON report. The window asks the rider for what the
// unit waits for (the hands-off confirmation is the window's, never the process's).
//
// One current instance at a time: init() replaces it for every opening of the window. The
// heart-beat goes through BrennaProcessContext's providers (the Brenna main-window duties'), so
// this code links no window.
//
// Threads: the steps run on the process's step thread and poll the live-data record every
// 100 ms; the record is filled by the USB link's threads. "changed" is fired on the worker; a
// stop ends every pause and live-data wait at once. The report upload runs on the shared pool.
#include "core/process/brenna/BreProcessBase.h"
#include "core/process/ProcessReportUpload.h"
#include "core/process/brenna/brecalibration/BreCalibrationReport.h"
#include "core/process/brenna/brecalibration/TSCalibrationError.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace gantrel::core::process::brecalibration {

class TSCalibration : public BreProcessBase
{
public:
    // In this order: goToIdle compares positions.
    enum class State {
        IDLE,
        WAITING_SYSTEM_STATE,
        WAIT_PRECONDITIONS,
        WAIT_USER_PEDALING,
        WAIT_CONFIRM_MOTOR_RUN,
        IN_PROGRESS,
        OFFSET_CHECKING,
        CALIBRATION_DONE,
        FINISHED
    };
    static QString toString(State state);

    static constexpr std::int32_t STEP_IDLE_START = 0;
    static constexpr std::int32_t STEP_CALIBRATION = 1;
    static constexpr std::int32_t STEP_IDLE_STOP = 2;

    struct Timings
    {
        // One poll of the live-data record.
        std::chrono::milliseconds poll{100};
        // How long the unit may take to become operational.
        std::chrono::milliseconds operationalLimit{450000};
        // The pause before the start request and before following the sub-states.
        std::chrono::milliseconds settle{1000};
        // How long the unit may take to enter its user calibration after the start request.
        std::chrono::milliseconds userCalibrationLimit{10000};
    };

    struct Settings
    {
        Timings timings;
        // Puts a report under an object name; ProcessLogUploader::uploadLog when empty.
        ProcessReportUpload::Uploader uploader;
        // Runs a task on the shared pool; QThreadPool::globalInstance when empty.
        ProcessReportUpload::RunAsync runAsync;
    };

    // Destroys the current instance, if any, and makes a new one the current instance.
    static std::shared_ptr<TSCalibration> init();
    static std::shared_ptr<TSCalibration> init(Settings settings);
    static std::shared_ptr<TSCalibration> getInstance();

    // Made by init only (public for make_shared).
    explicit TSCalibration(Settings settings);
    ~TSCalibration() override;

    // Starts a run: no continuation after a failed step, no step skipped.
    bool start() { return startProcess(false, {}); }

    State getCurrentState() const { return m_currentState.load(); }
    // The report of the stored errors and the unit's records as they stand.
    data::BreCalibrationReport getBreCalibrationReport() const;
    // "process_271/" + a random UUID + "-" + seconds since the epoch + ".json".
    static QString reportName();

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override;
    void log(const QString& text, LOG_LEVEL level) override;
    void onCreate() override;
    void onDestroy() override;
    void onFail() override;
    void onInterrupted() override;
    void onSuccess() override;

private:
    void idleStart();
    void calibrate();
    // Phase 1; false when the run is over.
    bool waitOperational();
    // Phase 2.
    void runUserCalibration();
    void handleLiveData();
    void setState(State state);
    void goToIdle();
    void pause(std::chrono::milliseconds duration);
    void report(TSCalibrationError::E error, const QStringList& details = {});
    void cancelOnUnit();
    void stopLiveDataOnUnit();

    const Settings m_settings;
    std::atomic<State> m_currentState{State::IDLE};
    // Set by onDestroy: the end of a run still going then leaves the live data off.
    std::atomic<bool> m_destroyed{false};
};

} // namespace gantrel::core::process::brecalibration
