#pragma once
// A simulated Quorra display for tests: a SimulatedQuorraModule with the display's role and
// heart-beat (a GLIMRA_HUB of hardware version 7 on firmware 2.0-RC1 unless told) that answers
// parameter requests from its table, pre-filled with a serial number, the remote's type and
// layout and the first PCB serial group (which decides whether the tool fixes the stored
// hardware version). It sends its status and error-flag frames on demand, heart-beats with the
// bootloader bit when told, and records every parameter request the tool sends it (plain and
// authenticated, deciphered with the installed test keys). It acknowledges the event-log erase,
// which the simulated event log beside it carries out.
//
//   auto& display = bike.add<SimulatedDisplay>(SimulatedDisplay::Options{.pcbSerial1 = 7569});
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANMessageListener.h"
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

class SimulatedDisplay : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    struct Options
    {
        std::uint32_t fwVersion = 0x02000100; // 2.0-RC1
        int hwVersion = 7;
        int typeCode = 4;        // GLIMRA_HUB; 10 is HARTH_HUB
        std::uint8_t status = 0; // NORMAL; bit 7 bootloader
        std::chrono::milliseconds heartBeatPeriod{100};
        std::int64_t pcbSerial1 = 1234;
        // "1234567891234567": date-place-article 123456789, running number 1234567.
        std::uint32_t serialDatePlaceArticle = 123456789;
        std::uint32_t serialRunning = 1234567;
        std::int64_t controlType = 1;    // ROAD
        std::int64_t controlMapping = 1; // FERROW
    };

    // One parameter request the tool sent: id without the write bit, the value bytes after it.
    struct Request
    {
        std::uint32_t id = 0;
        bool write = false;
        bool authenticated = false;
        std::vector<std::uint8_t> data;
    };

    SimulatedDisplay(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedDisplay(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedDisplay() override;

    void start();
    void stop();

    SimulatedQuorraModule &module() { return m_module; }

    // Sends one plain frame of the display (DispStatus, DispErrFlags, ...).
    bool sendFrame(CANID entry, std::vector<std::uint8_t> payload);

    std::vector<Request> requests() const;
    std::vector<Request> requestsFor(std::uint32_t id) const;
    void clearRecords();

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedQuorraModule m_module;
    const gantrel::quorra::QuorraModule::CanWiring m_wiring;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

} // namespace gantrel::test::quorra
