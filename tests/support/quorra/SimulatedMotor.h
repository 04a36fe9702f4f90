#pragma once
// A simulated Quorra motor for tests: a SimulatedQuorraModule with the motor's role that answers
// parameter requests from its table, pre-filled with a motor's production data, plus what only a
// motor does: it sends status and error frames on demand, and records every parameter request
// (restarts, keep-alive, support mode, flag-word writes) and every test frame of the commanded
// run (deciphered with the installed test keys) with the time it arrived.
//
//   auto& motor = bike.add<SimulatedMotor>(SimulatedMotor::Options{.fwVersion = ...});
#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANMessageListener.h"
#include "quorra/QorCANMessage.h"
#include "quorra/parameters/Value.h"
#include "quorra/parameters/WritableParameter.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::quorra {

class SimulatedMotor : public connectivity::CANMessageListener
{
public:
    using CANID = gantrel::quorra::QorCANMessage::CANID;
    using Clock = std::chrono::steady_clock;

    struct Options
    {
        std::uint32_t fwVersion = 0x02058001; // packed motor application version
        std::uint8_t status = 0;              // NORMAL; bit 7 bootloader, 0x06 factory test
        std::chrono::milliseconds heartBeatPeriod{100};
        std::chrono::milliseconds challengePeriod{0};
    };

    // One parameter request as the motor received it (plain or authenticated).
    struct Request
    {
        std::uint32_t id;
        bool write;
        std::vector<std::uint8_t> data; // the value bytes after the id
        Clock::time_point at;
        bool factoryTest = false; // on the factory-test request id
    };

    // One frame of the commanded run: a control frame (counter, run flag) or a value frame
    // (rpm, torque, both signed).
    struct TestFrame
    {
        bool control;
        std::int32_t first;
        std::int32_t second;
        Clock::time_point at;
    };

    SimulatedMotor(std::shared_ptr<connectivity::CANif> end, Options options);
    explicit SimulatedMotor(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedMotor() override;

    void start();
    void stop();

    SimulatedQuorraModule &module() { return m_module; }

    // Puts a typed parameter's value into the table, split into its pieces as the tool splits it.
    void setTyped(const gantrel::quorra::parameters::WritableParameter &parameter,
                  const gantrel::quorra::parameters::Value &value);
    // A motor's production data: serial number, dates, factory, hardware, flags, the tool's two
    // words, OEM serial, wheel lengths, speeds, bootloader version, odometer, kick overrun.
    void setProductionData(const QString &serialNumber, std::int32_t gantrelVar1 = 0x0000,
                           std::int32_t gantrelVar2 = 0x0001);

    // The rest of a configured bike's settings, each within what the configuration page
    // accepts: wheel adjustment, the no-speed-sensor limit, the equipment flags, the three
    // support modes and the gearing (chain ring, cassette, no hub, overall ratios).
    void setRidingConfiguration();

    // Sends one plain frame of the motor (a status or error frame).
    bool sendFrame(CANID entry, std::vector<std::uint8_t> payload);

    std::vector<Request> requests() const;
    std::vector<Request> requestsFor(std::uint32_t id) const;
    std::vector<TestFrame> testFrames() const;
    void clearRecords();

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedQuorraModule m_module;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<TestFrame> m_testFrames;
};

} // namespace gantrel::test::quorra
