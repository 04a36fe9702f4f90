#pragma once
// The drive system's torque sensor as the tool sees it: a Quorra module (role TS) that turns its
// torque-and-cadence, raw-cadence and status frames into records published under its keys,
// runs every pedal torque through a 49-tap low-pass filter for the filtered-torque samples, and
// speaks the sensor's own command channel (0x302 requests, 0x312 answers): commands with
// re-waits while the sensor is busy, its command lock, single parameter items and the whole
// parameter set. On every entry into application mode it reads the sensor's identity in the
// background and derives the BTC status; it restarts the sensor as its module type requires.
//
// Command answers carry no item code, so each exchange keeps one waiter for its whole run,
// armed before the request goes out and removed on every way out; the first final answer wins,
// answers with no live waiter are dropped, and after an exchange ended without an answer the
// next request with that code waits out a short grace period, so that a late answer for one
// item never becomes the value of the next.
//
// The unlock code of the command lock is the deployment secret ACCESS_CODE_SECRET (8 hex digits);
// it is never logged.
//
// Threads: frames arrive on the interface's dispatcher threads (several at once; the filter
// step runs one frame at a time); commands and parameter-set reads and writes block their
// caller (never the UI thread or a dispatcher thread).
#include "quorra/QuorraModule.h"
#include "quorra/torquesensor/TSCommand.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TSResponseState.h"
#include "utility/FIR.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::quorra::torquesensor {

class TorqueSensor : public QuorraModule
{
public:
    using COMMAND = TSCommand;
    using RESPONSE_STATE = TSResponseState;
    using Bytes = std::vector<std::uint8_t>;

    // The sensor's BTC status as the last essential read derived it.
    class BTCStatus
    {
    public:
        enum Value : std::uint8_t { NA, ON, OFF };
        constexpr BTCStatus(Value value = NA) : m_value(value) {}
        constexpr operator Value() const { return m_value; }
        QString toString() const;
        // OFF unless the flag is set and (second - first) x 10000, rounded half up, is 65500.
        static BTCStatus btcStatus(bool flag, double first, double second);

    private:
        Value m_value;
    };

    // Timing of the command channel and the essential read.
    struct CommandTimings
    {
        double timeoutScale = 1.0;              // applied to every command's own time-out
        std::int64_t lockAnswerTimeoutMs = 200; // per try of the command-lock request
        std::int64_t lateAnswerGraceMs = 250;   // after an exchange ended without an answer
        std::int64_t essentialReadDelayMs = 1000;
    };

    // Deployment secret: the sensor's 4-byte unlock code as 8 hexadecimal digits.
    static const QString ACCESS_CODE_SECRET;
    // Windowed-sinc low-pass taps (Blackman, 10 Hz at 90.9 Hz, unity gain at 0 Hz).
    static const std::array<double, 49> FIR_COEFFICIENTS;
    // Version 2.7.0 of the sensor's application: from it on the calibration needs no cadence check.
    static constexpr std::int64_t CADENCE_CHECK_NOT_NEEDED_VERSION = 0x02070000;

    explicit TorqueSensor(Key key);
    ~TorqueSensor() override;

    BTCStatus getBtcStatus() const;
    std::optional<QString> getHardwareID() const;
    bool isUnlockedForCommands() const { return m_unlockedForCommands.load(); }

    // --- command channel --------------------------------------------------------------------
    // One exchange: the answer's data (from byte 2) when the sensor answers OK, else nothing.
    std::optional<Bytes> sendCommand(const COMMAND &command, std::uint8_t argument,
                                     std::optional<std::span<const std::uint8_t>> data);
    // With argument 0; true when the sensor answered OK.
    bool sendCommand(const COMMAND &command, std::span<const std::uint8_t> data);
    // With argument 0 and no data, on a background task; the result is dropped.
    void sendCommandAsync(const COMMAND &command);
    // Opens (true) or closes the sensor's command lock; true when the sensor confirmed.
    bool toggleCommandLock(bool open);
    void lockForCommands();
    // Reads one item: its values, or nothing after three failed tries. Raises
    // IllegalStateError("App not connected") outside application mode.
    std::optional<std::vector<std::int64_t>> readParameter(const TSParametersMS::TSParCmdReq &item);
    // Writes one item (up to three tries); false for a read-only item or absent values. A value
    // that does not fit the item raises InvalidArgumentError and nothing is sent.
    bool writeParameter(const TSParametersMS::TSParCmdReq &item, std::optional<std::span<const std::int64_t>> values);

    // --- parameter set ----------------------------------------------------------------------
    // Reads every requested value into the set; true (and the set published under
    // PARAMETERS_MS) when all were read and an asked hardware id was accepted.
    bool readParameters(TSParametersMS &set);
    // Writes every writable value of the set, then has the sensor store them; true only when
    // every write and the store were answered OK. A value that does not fit its item raises
    // InvalidArgumentError before anything is sent.
    bool writeParameters(const TSParametersMS &set);
    void readParametersAsync(std::shared_ptr<TSParametersMS> set);
    std::future<bool> writeParametersAsync(std::shared_ptr<const TSParametersMS> set);
    // The remote read through the interface's TSRemoteParameterExchange (up to three rounds).
    bool readRemoteParameters(TSParametersMS &set);

    using QuorraModule::readParameter;
    using QuorraModule::readParameters;
    using QuorraModule::readParametersAsync;
    using QuorraModule::writeParameter;
    using QuorraModule::writeParameters;
    using QuorraModule::writeParametersAsync;

    // Restarts the application, or sends the sensor to its bootloader: through the bootloader in
    // bootloader mode, through the command channel for a TORQUE_SENSOR, else by execute.
    virtual void restart(bool toBootloader);

    // Tests: shorter timings (set before the module is used).
    void setCommandTimings(const CommandTimings &timings) { m_commandTimings = timings; }

protected:
    void handleParameters(quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;

private:
    // One exchange's wait: the first final answer, and how many BUSY answers came before it.
    struct Waiter
    {
        bool busyAware = true;
        std::optional<Bytes> final;
        int busy = 0;
        int busyAtFinal = 0; // BUSY answers that came before the final one
    };
    // Per response code: the lock that serialises its exchanges, its live waiter and the end
    // of its grace period (both under m_answerMutex).
    struct Slot
    {
        std::recursive_mutex lock;
        std::shared_ptr<Waiter> live;
        std::chrono::steady_clock::time_point quietUntil{};
    };
    struct Outcome
    {
        bool answered = false; // false: no answer at all within the first wait
        TSResponseState state = TSResponseState::NA;
        Bytes answer;
    };
    // Who may store the sensor's identity: reads of the current connection, and of those the
    // latest essential read.
    struct IdentityGuard
    {
        std::uint64_t epoch = 0;
        std::optional<std::uint64_t> essential;
    };

    Outcome runExchange(Slot &slot, const QorCANMessage &message, std::int64_t timeoutMs, bool busyAware);
    void handleCommandAnswer(std::span<const std::uint8_t> payload);
    void handleTorqueCadence(const QorCANMessage &message);
    std::int64_t scaled(std::int64_t timeoutMs) const;
    std::optional<std::array<std::uint8_t, 4>> accessCode() const;
    // `beforeDispatch` runs on a read that succeeded, before the set is dispatched.
    bool readParametersGuarded(TSParametersMS &set, const IdentityGuard &guard,
                               const std::function<void(const TSParametersMS &)> &beforeDispatch = {});
    bool mayStore(const IdentityGuard &guard) const; // with m_identityMutex held
    void storeIdentity(const IdentityGuard &guard, std::optional<BTCStatus> btc, bool clearHardwareID,
                       std::optional<QString> hardwareID = std::nullopt);

    CommandTimings m_commandTimings;

    std::mutex m_answerMutex; // waiters and grace periods of every slot
    std::condition_variable_any m_answerArrived;
    std::array<Slot, 256> m_slots;

    std::mutex m_firMutex; // one filter step at a time
    utility::FIR m_fir;

    std::atomic<bool> m_unlockedForCommands{false};

    mutable std::mutex m_identityMutex; // BTC status, hardware id and their guards
    BTCStatus m_btcStatus;
    std::optional<QString> m_hardwareID;
    std::uint64_t m_connectionEpoch = 0;     // bumped on leaving APP_CONNECTED
    std::uint64_t m_essentialGeneration = 0; // bumped by every essential read
};

} // namespace gantrel::quorra::torquesensor
