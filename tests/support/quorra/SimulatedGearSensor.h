#pragma once
// A simulated Quorra gear sensor for tests: heart-beats on its own id (module type GEAR_SENSOR)
// and shift-state frames on demand. It answers no parameter request: its role has no ids.
//
//   auto& gearSensor = bike.add<SimulatedGearSensor>();
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANif.h"
#include "connectivity/CANMessage.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace gantrel::test::quorra {

class SimulatedGearSensor
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;

    struct Options
    {
        std::uint8_t status = 0;
        std::chrono::milliseconds heartBeatPeriod{100};
    };

    SimulatedGearSensor(std::shared_ptr<connectivity::CANif> end, Options options)
        : m_end(end), m_module(std::move(end), moduleOptions(options))
    {
    }
    explicit SimulatedGearSensor(std::shared_ptr<connectivity::CANif> end)
        : SimulatedGearSensor(std::move(end), Options{})
    {
    }

    void start() { m_module.start(); }
    void stop() { m_module.stop(); }
    SimulatedQuorraModule &module() { return m_module; }

    // Sends one GearSensorStatus frame with these data bytes (none for an empty frame).
    bool sendShift(std::vector<std::uint8_t> data)
    {
        return m_end->isConnected()
               && m_end->writeImpl(
                   connectivity::CANMessage(gantrel::quorra::QorCANMessage::idOf(CANID::GearSensorStatus), data));
    }

private:
    static SimulatedQuorraModule::Options moduleOptions(const Options &o)
    {
        SimulatedQuorraModule::Options m;
        m.role = gantrel::quorra::DeviceRole::GEAR_SENSOR;
        m.heartBeatId = CANID::GSHeartbeat;
        m.typeCode = 8; // GEAR_SENSOR
        m.status = o.status;
        m.heartBeatPeriod = o.heartBeatPeriod;
        m.challengePeriod = std::chrono::milliseconds(0);
        return m;
    }

    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedQuorraModule m_module;
};

} // namespace gantrel::test::quorra
