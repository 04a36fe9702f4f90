#pragma once
// A simulated Quorra bus module for tests. It sits on its own CAN interface (the far end of a
// loopback bus, or a TCP client of the CAN simulator), sends heart-beats, broadcasts the motor's
// challenge (authenticated with the installed test keys), and answers parameter requests, plain
// and authenticated, and the motor's factory-test requests, from tables of values.
//
// It can follow its bootloader as a real module does: a request of the restart-to-bootloader
// parameter (enterBootloaderOn) switches its heart-beat to the bootloader's status, and
// setStatus(0) brings it back into its application (the simulated bootloader's boot handler).
//
// Faults on demand: stay silent, answer late, hold answers back, answer twice, reject a parameter with a result
// code, drop every n-th answer. Answers and the periodic frames go out from one sender thread,
// so a late answer never blocks the interface's dispatcher.
#include "connectivity/CANMessageListener.h"
#include "quorra/DeviceRole.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraModule.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedQuorraModule : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    struct Options
    {
        gantrel::quorra::DeviceRole role = gantrel::quorra::DeviceRole::MOTOR;
        CANID heartBeatId = CANID::MotorHeartbeat;
        std::uint32_t fwVersion = 0x00010203;
        int hwVersion = 2;
        // The parameter that stores the hardware version; once it holds a value the heart-beat
        // sends that value.
        std::optional<std::uint32_t> hwVersionId{};
        int typeCode = 0;                                // MOTOR_G4
        std::uint8_t status = 0;                         // NORMAL; bit 7 = bootloader, 0x06 = factory test
        std::chrono::milliseconds heartBeatPeriod{1013}; // 0: only on sendHeartBeat()
        std::chrono::milliseconds challengePeriod{1000}; // 0: no challenge broadcast
    };

    SimulatedQuorraModule(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedQuorraModule(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedQuorraModule() override;

    // Starts the sender thread (periodic frames; the first heart-beat and challenge at once).
    void start();
    void stop();

    void sendHeartBeat();
    // Broadcasts one challenge frame; false when no test keys are installed.
    bool sendChallenge(std::uint32_t value);
    void setStatus(std::uint8_t status);
    // The heart-beat status of a module in its bootloader (bit 7, IN_BOOTLOADER_MODE).
    static constexpr std::uint8_t BootloaderStatus = 0x83;
    // A request of this id (answered first) takes the module into its bootloader.
    void enterBootloaderOn(std::uint32_t id);

    // Value tables: numbers per parameter id, packed with the id's value format.
    void setValue(std::uint32_t id, std::string mask, std::vector<std::int64_t> values);
    std::optional<std::vector<std::int64_t>> value(std::uint32_t id) const;
    void setFctValue(std::uint32_t id, std::string mask, std::vector<std::int64_t> values);

    // Fault knobs.
    void setSilent(bool silent);
    void setAnswerDelay(std::chrono::milliseconds delay);
    // While held, answers are kept back (in order); releasing sends what was kept.
    void holdAnswers(bool hold);
    void setAnswerTwice(bool twice);
    void reject(std::uint32_t id, std::uint8_t resultCode);
    void clearRejections();
    // Writes to the id are answered but leave its value as it was (a value the module keeps).
    void keepValue(std::uint32_t id);
    // Requests for the id are taken but never answered (a value the module does not give).
    void leaveUnanswered(std::uint32_t id);
    // Every n-th answer frame is not sent (0: none dropped).
    void setDropEveryNth(int n);

    // Requests seen (plain, authenticated and factory-test), and answers sent.
    int requestCount() const;
    int answerCount() const;
    // The CPU time the simulated module spent taking requests and sending answers, so that a
    // benchmark can tell it apart from the tool's.
    std::int64_t cpuNanoseconds() const { return m_cpuNs.load(); }

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    struct Entry
    {
        std::string mask;
        std::vector<std::int64_t> values;
    };
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        CANID entry;
        std::vector<std::uint8_t> payload;
    };

    void handleRequest(CANID answerEntry, std::span<const std::uint8_t> request, std::map<std::uint32_t, Entry> &table,
                       bool checkRejections);
    void queueAnswer(CANID entry, std::vector<std::uint8_t> payload);
    void sendAnswer(const Pending &answer);
    void run(std::stop_token token);
    bool write(const connectivity::CANMessage &frame);

    const std::shared_ptr<connectivity::CANif> m_end;
    Options m_options;
    const gantrel::quorra::QuorraModule::CanWiring m_wiring;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::map<std::uint32_t, Entry> m_values;
    std::set<std::uint32_t> m_bootloaderIds;
    std::map<std::uint32_t, Entry> m_fctValues;
    std::map<std::uint32_t, std::uint8_t> m_rejections;
    std::set<std::uint32_t> m_keptValues;
    std::set<std::uint32_t> m_unanswered;
    std::deque<Pending> m_queue;
    bool m_silent = false;
    bool m_twice = false;
    bool m_held = false;
    std::chrono::milliseconds m_delay{0};
    int m_dropEvery = 0;
    int m_answersSeen = 0;
    int m_requests = 0;
    int m_answers = 0;
    std::uint32_t m_challenge = 0x5EED0001;
    std::uint64_t m_generation = 0; // bumped by every queued answer
    std::atomic<bool> m_running{false};
    std::atomic<std::int64_t> m_cpuNs{0};
    utility::WorkerThread m_sender;
};

} // namespace gantrel::test::quorra
