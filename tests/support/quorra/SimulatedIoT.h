#pragma once
// A simulated Quorra IoT module for tests: heart-beats (module type IOT; every 1013 ms, or only
// on sendHeartBeat() with a period of 0), and answers to reads of its serial-number pieces and
// its state of charge from its table. It counts the reads per parameter id, and can answer late
// so that several state-of-charge reads are in flight at once.
//
//   auto& iot = bike.add<SimulatedIoT>(SimulatedIoT::Options{.heartBeatPeriod = 0ms});
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANMessageListener.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace gantrel::test::quorra {

class SimulatedIoT : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    struct Options
    {
        std::uint8_t status = 0;
        std::chrono::milliseconds heartBeatPeriod{1013};
    };

    SimulatedIoT(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedIoT(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedIoT() override;

    void start() { m_module.start(); }
    void stop() { m_module.stop(); }
    SimulatedQuorraModule &module() { return m_module; }

    void sendHeartBeat() { m_module.sendHeartBeat(); }
    // The two bytes of each of IOTSerial0 to IOTSerial3.
    void setSerial(const std::array<std::array<std::uint8_t, 2>, 4> &pieces);
    void setSoc(int soc);

    // Read requests seen for a parameter id.
    int readsOf(std::uint32_t id) const;

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedQuorraModule m_module;
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, int> m_reads;
};

} // namespace gantrel::test::quorra
