#pragma once
// The Quorra torque-sensor calibration: a step process that checks the bike (display, motor,
// sensor, an energy source with enough charge), switches the support off, has the technician
// pedal until a steady cadence is seen, lets the motor join and, once the hands are off the
// crank, ramps it to 2700 rpm, checks that the crank follows and runs the zero-offset
// calibrator while the motor turns the cranks. Up to three attempts; the motor is always
// stopped and the report uploaded at the end.
//
// One current instance at a time: init() replaces it for every opening of the window. The wait
// points are class-wide, so only one calibration runs at a time.
//
// Threads: the steps run on the process's worker thread; bus records release the wait points on
// the dispatcher threads, the hands-off answer comes from the UI thread; "changed" is fired on
// the worker. A stop ends every wait and pause at once.
#include "core/process/quorra/QorProcessBase.h"
#include "core/process/quorra/qorcalibration/AVZCalibrator.h"
#include "core/process/quorra/qorcalibration/CalibrationLog.h"
#include "core/process/quorra/qorcalibration/QorCalibrationReport.h"
#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"
#include "core/process/quorra/qorcalibration/ZeroOffsetSensor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::quorra::torquesensor {
class TorqueCadence;
}

namespace gantrel::core::process::qorcalibration {

class QorTSCalibration : public QorProcessBase
{
public:
    enum class State { IDLE, CHECKING_PRE_REQUISITES, WAITING_MANUAL_PEDALING, WAITING_HANDS_OFF, RUNNING, FINISHED };
    static QString toString(State state);
    // Why the current attempt repeats the earlier one (NONE in the first attempt of a run): the
    // cadence did not hold steady, the motor did not join the crank, or the crank did not follow
    // the motor's ramp.
    enum class RepeatReason { NONE, CADENCE_NOT_STEADY, MOTOR_NOT_MOVING, CRANK_NOT_FOLLOWING };
    // Why the run ended beside its error, where the error alone does not say it (NONE
    // otherwise): the hands-off question was not answered before its wait ran out.
    enum class EndReason { NONE, CONTINUE_NOT_PRESSED };
    using Clock = std::chrono::steady_clock;

    static constexpr std::int32_t STEP_IDLE_START = 0;
    static constexpr std::int32_t STEP_PREPARATION = 1;
    static constexpr std::int32_t STEP_CALIBRATION = 2;
    static constexpr std::int32_t STEP_IDLE_STOP = 3;
    static constexpr int Attempts = 3;
    static constexpr int ZeroOffsetAttempts = 4;
    static constexpr double P2PLimit = 20.0;

    struct Timings
    {
        std::chrono::milliseconds heartBeatWait{1200};
        std::chrono::milliseconds chargeHealthWait{550};
        std::chrono::milliseconds status2Wait{350};
        std::chrono::milliseconds supportModePause{100};
        // Hand pedalling: the limit, one sampling window and one wait inside it.
        std::chrono::milliseconds pedalingLimit{120000};
        std::chrono::milliseconds samplingWindow{500};
        std::chrono::milliseconds cadenceWait{100};
        // Steady cadence: how long it must hold, the limit and one wait.
        std::chrono::milliseconds steadyFor{2000};
        std::chrono::milliseconds steadyLimit{30000};
        std::chrono::milliseconds steadyWait{500};
        // The motor joining the crank.
        std::chrono::milliseconds moveLimit{2000};
        std::chrono::milliseconds moveWait{300};
        std::chrono::milliseconds handsOffWait{45000};
        // The ramp: fresh drive status, pause after the first command and after each step,
        // the limit of the wait for a step to reach the motor, settling waits and limit, the
        // last cadence.
        std::chrono::milliseconds rampFreshWait{1000};
        std::chrono::milliseconds rampFirstPause{300};
        std::chrono::milliseconds rampStepPause{50};
        std::chrono::milliseconds rampSentWait{1000};
        std::chrono::milliseconds settleWait{1200};
        std::chrono::milliseconds settleLimit{3000};
        std::chrono::milliseconds finalCadenceWait{30};
        // The duration of each motor command.
        std::chrono::milliseconds commandDuration{600000};
    };

    struct Settings
    {
        Timings timings;
        helpers::qor_ms_ts_calibration::AVZCalibrator::Timings calibratorTimings;
        // The calibrator's view of the sensor; TorqueSensorAccess over the bike's sensor when empty.
        std::function<std::shared_ptr<helpers::qor_ms_ts_calibration::ZeroOffsetSensor>(
            const std::shared_ptr<quorra::torquesensor::TorqueSensor>&)>
            sensorAccess;
        // Puts a report under an object name; ProcessLogUploader::uploadLog when empty.
        std::function<bool(const QString& content, const QString& name)> uploader;
        // Runs a task on the shared pool; QThreadPool::globalInstance when empty.
        std::function<void(std::function<void()>)> runAsync;
    };

    // Destroys the current instance, if any, and makes a new one the current instance.
    static std::shared_ptr<QorTSCalibration> init();
    static std::shared_ptr<QorTSCalibration> init(Settings settings);
    static std::shared_ptr<QorTSCalibration> getInstance();
    // The window's answer to the hands-off question.
    static void answerHandsOff(bool yes);

    // Made by init only (public for make_shared).
    explicit QorTSCalibration(Settings settings);
    ~QorTSCalibration() override;

    // Starts a run: no continuation after a failed step, no step skipped.
    bool start();

    State getState() const { return m_state.load(); }
    // Set before the repeated attempt's WAITING_MANUAL_PEDALING is announced.
    RepeatReason getRepeatReason() const { return m_repeatReason.load(); }
    // Set before FINISHED is announced; NONE again at the next start.
    EndReason getEndReason() const { return m_endReason.load(); }
    // When the hands-off question's wait runs out; set before WAITING_HANDS_OFF is announced.
    Clock::time_point getHandsOffDeadline() const
    {
        return Clock::time_point(Clock::duration(m_handsOffDeadline.load()));
    }
    std::optional<helpers::qor_ms_ts_calibration::CalibrationLog> getCalibrationLog() const;
    // The JSON text of the current run's report.
    QString getReportJson() const;

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override;
    void log(const QString& text, LOG_LEVEL level) override;
    void onCreate() override;
    void onDestroy() override;
    void onFail() override;
    void onInterrupted() override;
    void onSuccess() override;

private:
    class CadenceSubscriber;
    friend class CadenceSubscriber;

    void setState(State state);
    void goToAction();
    void prepare();
    void calibrate();
    void goToIdle();

    void checkCharge();
    void disableSupportMode();
    std::optional<QorTSCalibrationError::E> instructManualPedaling();
    std::optional<QorTSCalibrationError::E> verifyGoodCadence();
    std::optional<QorTSCalibrationError::E> moveMotorInitially();
    bool waitHandsOff();
    std::optional<QorTSCalibrationError::E> rampUpMotor();
    void stopMotor();
    void subscribeCadence();
    void unsubscribeCadence();
    void pause(std::chrono::milliseconds duration);
    void report(QorTSCalibrationError::E error);
    void onDisplayState(quorra::ModuleState state);
    bool command(std::int32_t torque, std::int32_t rpm);
    void awaitStepSent();

    const Settings m_settings;
    std::atomic<State> m_state{State::IDLE};
    std::atomic<RepeatReason> m_repeatReason{RepeatReason::NONE};
    std::atomic<EndReason> m_endReason{EndReason::NONE};
    std::atomic<Clock::rep> m_handsOffDeadline{0};
    std::shared_ptr<CadenceSubscriber> m_cadenceSubscriber;
    mutable std::mutex m_dataMutex; // the report and the log
    data::QorCalibrationReport m_report;
    std::optional<helpers::qor_ms_ts_calibration::CalibrationLog> m_calibrationLog;
};

} // namespace gantrel::core::process::qorcalibration
