#pragma once
// A simulated Quorra torque sensor for tests: a SimulatedQuorraModule with the sensor's role
// (heart-beats, ordinary parameter requests) plus the sensor's own command channel on 0x302 /
// 0x312: its command lock with an access code given by the test, parameter items by code,
// writes, stored settings, resets, and its cyclic frames on demand (the torque frame
// authenticated with the installed test keys).
//
// Faults on demand: stop answering commands (at once or after n more requests), answer late,
// answer twice, answer BUSY a number of times before the real answer, answer READ_PARAMETER
// without data, answer a command with a fixed state. Answers go out from one sender thread.
//
//   auto& sensor = bike.add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{});
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANMessageListener.h"
#include "quorra/QorCANMessage.h"
#include "utility/WorkerThread.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedTorqueSensor : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;

    struct Options
    {
        std::uint32_t fwVersion = 0x02050000;
        int typeCode = 6; // TORQUE_SENSOR
        std::uint8_t status = 0;
        std::chrono::milliseconds heartBeatPeriod{100};
        std::array<std::uint8_t, 4> accessCode{};
        // The jump-to-bootloader command takes it into its bootloader (its heart-beat then
        // reports the bootloader's status until module().setStatus(0)).
        bool entersBootloader = false;
    };

    // One command request as the sensor received it.
    struct Request
    {
        std::uint8_t code;
        std::uint8_t argument;
        std::array<std::uint8_t, 6> data;
        Clock::time_point at;
    };

    SimulatedTorqueSensor(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedTorqueSensor(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedTorqueSensor() override;

    void start();
    void stop();
    SimulatedQuorraModule &module() { return m_module; }

    // Items by code: the value bytes a read answers with (writes replace them).
    void setItem(std::uint8_t code, Bytes value);
    std::optional<Bytes> item(std::uint8_t code) const;
    // Items whose writes the sensor refuses (READ_ONLY_PARAM).
    void setReadOnly(std::uint8_t code, bool readOnly);
    bool isUnlocked() const;

    // Fault knobs.
    void setSilent(bool silent);
    // Answers the next n requests, then falls silent.
    void setSilentAfter(int requests);
    void setAnswerDelay(std::chrono::milliseconds delay);
    void setAnswerTwice(bool twice);
    // Every answer is preceded by n BUSY answers, `spacing` apart.
    void setBusyAnswers(int count, std::chrono::milliseconds spacing = std::chrono::milliseconds(5));
    // READ_PARAMETER is answered OK without value bytes.
    void setShortAnswers(bool shortAnswers);
    // The command with this request code is answered with this state byte (and no data).
    void setStateFor(std::uint8_t requestCode, std::uint8_t state);
    void clearStates();

    std::vector<Request> requests() const;
    int requestCount(std::uint8_t code) const;
    // Answers to commands sent so far (each copy and BUSY answer counts).
    int answersSent() const;
    void clearRequests();

    // Cyclic frames on demand; the torque frame travels authenticated (test keys must be
    // installed; a challenge is put in force when none is).
    bool sendTorqueCadence(std::int16_t torqueTenths, std::int16_t cadenceTenths);
    bool sendStatus(const Bytes &payload);
    // A raw answer on the command-answer id, outside any exchange.
    bool sendCommandAnswer(const Bytes &payload);

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    struct Pending
    {
        Clock::time_point due;
        Bytes payload;
    };

    void handleCommand(const Request &request); // with m_mutex held
    void queue(Bytes payload);                  // with m_mutex held
    void run(std::stop_token token);
    bool write(const connectivity::CANMessage &frame);

    const std::shared_ptr<connectivity::CANif> m_end;
    const Options m_options;
    SimulatedQuorraModule m_module;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::map<std::uint8_t, Bytes> m_items;
    std::map<std::uint8_t, bool> m_readOnly;
    std::map<std::uint8_t, std::uint8_t> m_states;
    std::vector<Request> m_requests;
    std::deque<Pending> m_queue;
    bool m_unlocked = false;
    bool m_silent = false;
    int m_answersLeft = -1; // -1: no limit
    bool m_twice = false;
    int m_answersSent = 0;
    bool m_shortAnswers = false;
    int m_busy = 0;
    std::chrono::milliseconds m_busySpacing{5};
    std::chrono::milliseconds m_delay{0};
    bool m_running = false;
    utility::WorkerThread m_sender;
};

} // namespace gantrel::test::quorra
