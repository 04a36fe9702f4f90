#pragma once
// The drive system's motor as the tool sees it: a Quorra module that decodes the motor's status
// and error frames into records published under its keys, keeps what parameter batches bring
// (the tool's flag word and flash-state word, the kick-overrun enable, the serial number) and
// the flash-status snapshot built from them, reads the production data on every entry into
// application mode, restarts in each mode, sends the tool's keep-alive, and runs the motor
// itself for a given time through authenticated test frames (the commanded run).
//
// Threads: frames arrive on the interface's dispatcher threads; reads, writes, the flash-state
// operations and commandMotor block their caller (never the UI thread). The commanded run has
// a worker thread of its own per started command.
#include "quorra/QuorraModule.h"
#include "quorra/motor/FlashState.h"
#include "quorra/motor/GantrelFlag.h"
#include "quorra/motor/KickOverrunState.h"
#include "quorra/motor/MotorDriveStatus.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/MotorRangeExtStatus.h"
#include "quorra/motor/MotorSpeedSensor.h"
#include "quorra/motor/MotorStatus1.h"
#include "quorra/motor/MotorStatus2.h"
#include "quorra/motor/MotorStatus3.h"
#include "quorra/motor/MotorStatus4.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace gantrel::quorra::motor {

class Motor : public QuorraModule
{
public:
    using GantrelFlag = motor::GantrelFlag;

    // Pacing of the commanded run.
    struct CommandTimings
    {
        std::chrono::milliseconds presetPause{10}; // after each of the three preset writes
        std::chrono::milliseconds cycle{30};       // between two pairs of test frames
        std::chrono::milliseconds stopPause{10};   // between the three stop frames
        std::chrono::milliseconds startWait{1000}; // for the worker's start signal
    };

    explicit Motor(Key key);
    ~Motor() override;

    // Packed application versions other parts compare the motor's firmware with.
    static std::int64_t FW_VERSION_1_5();
    static std::int64_t FW_VERSION_2_1_RC1();
    static std::int64_t FW_VERSION_2_1();

    // --- records and kept values ------------------------------------------------------------
    MotorStatus1 getMotorStatus1() const;
    MotorStatus2 getMotorStatus2() const;
    MotorStatus3 getMotorStatus3() const;
    MotorStatus4 getMotorStatus4() const;
    MotorDriveStatus getMotorDriveStatus() const;
    MotorSpeedSensor getMotorSpeedSensor() const;
    // Stays the empty record: range-extender frames are published, not kept.
    MotorRangeExtStatus getMotorRangeExtStatus() const { return MotorRangeExtStatus{}; }
    KickOverrunState getKickOverrunState() const { return m_kickOverrunState.load(); }
    std::optional<bool> getKickOverrunEnabled() const;
    std::optional<MotorFlashStatus> getMotorFlashStatus() const;
    std::optional<std::int32_t> getGantrelVar1() const { return wordOf(m_gantrelVar1); }
    std::optional<std::int32_t> getGantrelVar2() const { return wordOf(m_gantrelVar2); }

    // --- operations -------------------------------------------------------------------------
    // Reads the production set (13 to 16 parameters by firmware); true when the batch succeeded.
    bool readProductionData();
    // Restarts the application, into the bootloader when asked: in factory-test mode through
    // the factory-test request, in bootloader mode through the bootloader, else by execute.
    virtual void restart(bool toBootloader);
    // The keep-alive: true when the request was sent (only while APP_CONNECTED).
    bool setBikeAlive();
    // Starts, updates or stops the commanded run. False when a start finds the motor not in
    // application mode, when the worker gave no start signal in time, or when the caller is
    // interrupted while it waits for it.
    bool commandMotor(bool enable, std::int32_t torque, std::int32_t rpm, std::chrono::milliseconds duration,
                      bool presetRpm);
    bool isCommandRunning() const { return m_motorTestActive.load(); }
    // Waits until the running command's worker has sent the values last given to commandMotor
    // at least once (a later command replaces values the worker has not sent yet). True when
    // they went out or no command runs (any more); false on time-out or when the caller is
    // interrupted.
    bool awaitValuesSent(std::chrono::milliseconds timeout);
    // Ends a running commanded run at once, without writing or waiting (any thread, also the
    // UI thread): sets the stop flag and wakes the run's worker, which sends the stop frames.
    void stopCommand();
    // The base's batch write, then the kick-overrun hook: a write of the kick-overrun enable
    // while the state is not MANUALLY_SELECTED sets KICK_OVERRUN_SET in the background.
    bool writeParameters(const quorra::parameters::Parameters &parameters) override;

    // --- flash state and flag word ----------------------------------------------------------
    FlashState getFlashState() const;
    // Stores the state in the low four bits of GantrelVar2; true when the read-back equals the
    // written word.
    bool writeFlashState(FlashState state);
    // Sets or clears one flag bit, verified by read-back (up to three tries), then publishes
    // the kick-overrun state. Updates of one motor run one at a time, so none loses another's bit.
    void writeGantrelFlag(GantrelFlag flag, bool set);
    KickOverrunState calculateKickOverrunState() const;

    // Tests: shorter pacing of the commanded run (set before it is used).
    void setCommandTimings(const CommandTimings &timings) { m_commandTimings = timings; }

protected:
    void handleParameters(quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;

private:
    static constexpr std::int64_t kAbsent = -1;
    static std::optional<std::int32_t> wordOf(const std::atomic<std::int64_t> &word)
    {
        const std::int64_t v = word.load();
        return v == kAbsent ? std::nullopt : std::optional<std::int32_t>(static_cast<std::int32_t>(v));
    }

    void runCommand();
    bool waitCommand(std::chrono::milliseconds timeout); // false when interrupted
    void sendControl(std::uint16_t counter, bool run);
    void sendValues();
    void publishKickOverrunState();
    std::optional<std::int32_t> readWord(const quorra::parameters::ReadableParameter &parameter);

    CommandTimings m_commandTimings;

    mutable std::mutex m_recordMutex; // the records below
    MotorStatus1 m_motorStatus1;
    MotorStatus2 m_motorStatus2;
    MotorStatus3 m_motorStatus3;
    MotorStatus4 m_motorStatus4;
    MotorDriveStatus m_motorDriveStatus;
    MotorSpeedSensor m_motorSpeedSensor;
    std::optional<MotorFlashStatus> m_motorFlashStatus;

    std::atomic<std::int64_t> m_gantrelVar1{kAbsent};
    std::atomic<std::int64_t> m_gantrelVar2{kAbsent};
    std::atomic<int> m_kickOverrunEnabled{-1}; // -1 absent, 0 false, 1 true
    std::atomic<KickOverrunState> m_kickOverrunState{KickOverrunState::NA};
    std::mutex m_flagWordMutex; // one flag-word or flash-state update at a time

    // The commanded run. m_commandMutex is the monitor of the start and stop decisions and of
    // the worker's start signal and waits.
    mutable std::mutex m_commandMutex;
    std::condition_variable_any m_commandWake;
    std::atomic<bool> m_motorTestActive{false};
    std::atomic<bool> m_motorStopped{true};
    bool m_workerStarted = false; // under m_commandMutex
    std::atomic<std::int64_t> m_motorStopTime{0};
    std::atomic<std::int32_t> m_motorTestRpm{0};
    std::atomic<std::int32_t> m_motorTestTorque{0};
    std::atomic<std::uint64_t> m_valuesGiven{0}; // counts the values given to commandMotor
    std::uint64_t m_valuesSent = 0;              // under m_commandMutex: the count last sent
    utility::WorkerThread m_commandWorker;       // under m_commandMutex
};

} // namespace gantrel::quorra::motor
