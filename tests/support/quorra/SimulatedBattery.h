#pragma once
// A simulated Quorra battery for tests: a SimulatedQuorraModule with the battery's role and
// heart-beat (module type VESSA430_S unless told) that answers parameter requests from its
// table, pre-filled with a serial number, the lock flag and the values the tool reads. It sends
// its broadcast frames on demand and records every frame the tool sends it: parameter requests
// (plain and authenticated, deciphered with the installed test keys) and the restart lead-in
// frame on 0x516.
//
//   auto& battery = bike.add<SimulatedBattery>(SimulatedBattery::Options{.typeCode = 1});
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANMessageListener.h"
#include "quorra/DeviceRole.h"
#include "quorra/QorCANMessage.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedBattery : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    struct Options
    {
        std::uint32_t fwVersion = 0x00010203;
        int typeCode = 1;        // VESSA430_S
        std::uint8_t status = 0; // NORMAL; bit 7 bootloader
        std::chrono::milliseconds heartBeatPeriod{100};
    };

    // The serial-number pieces: year, month letter, two cell-origin letters, article, running number.
    struct SerialNumber
    {
        int year = 23;
        char monthLetter = 'C';
        char cellOrigin[2] = {'S', 'B'};
        int article = 12;
        std::uint32_t ongoing = 345;
    };

    // One frame the tool sent to the module: a parameter request (id with the write bit
    // removed, the value bytes after it) or another frame (its raw data).
    struct Heard
    {
        std::int32_t canId = 0;
        bool authenticated = false;
        bool request = false;
        std::uint32_t id = 0;
        bool write = false;
        std::vector<std::uint8_t> data;
        std::chrono::steady_clock::time_point at;
    };

    SimulatedBattery(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedBattery(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedBattery() override;

    void start();
    void stop();

    SimulatedQuorraModule &module() { return m_module; }

    // Puts the serial number into the table (SNYearMonth, SNCellOrigin, ArticleNum, OngoingNum).
    void setSerialNumber(const SerialNumber &serial);
    // The lock flag the module answers with.
    void setLock(bool locked);

    // Sends one plain frame of the module (a status, temperature, ... frame).
    bool sendFrame(CANID entry, std::vector<std::uint8_t> payload);

    std::vector<Heard> heard() const;
    std::vector<Heard> requestsFor(std::uint32_t id) const;
    // Frames on any id that is not a parameter request id of the module (the lead-in frame).
    std::vector<Heard> otherFrames() const;
    void clearRecords();

    void receiveCANMessage(const connectivity::CANMessage &message) override;

protected:
    // A module of the battery's shape with another role and heart-beat (the range extender).
    SimulatedBattery(std::shared_ptr<connectivity::CANif> end, Options options, gantrel::quorra::DeviceRole role,
                     CANID heartBeatId);

private:
    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedQuorraModule m_module;
    const gantrel::quorra::QuorraModule::CanWiring m_wiring;
    const std::int32_t m_heartBeatCanId;
    mutable std::mutex m_mutex;
    std::vector<Heard> m_heard;
};

} // namespace gantrel::test::quorra
