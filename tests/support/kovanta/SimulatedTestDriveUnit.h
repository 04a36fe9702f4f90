#pragma once
// A simulated drive-unit test unit: a SimulatedKovantaComponent of the device type
// DRIVE_UNIT_TEST that also takes the motor controller's command frames. On GO_TO_BOOTLOADER
// (standard id 0x020, first byte 0x16) it goes into its bootloader: its heart-beats carry the
// bootloader flag from then on.
//
//   auto& unit = bike.add<SimulatedTestDriveUnit>();
#include "connectivity/CANMessageListener.h"
#include "support/kovanta/SimulatedKovantaComponent.h"

#include <atomic>
#include <memory>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::kovanta {

class SimulatedTestDriveUnit : public connectivity::CANMessageListener
{
public:
    // The component's options with role DRIVE_UNIT and type DRIVE_UNIT_TEST.
    static SimulatedKovantaComponent::Options defaultOptions();

    SimulatedTestDriveUnit(std::shared_ptr<connectivity::CANif> end, SimulatedKovantaComponent::Options options);
    explicit SimulatedTestDriveUnit(std::shared_ptr<connectivity::CANif> end);
    ~SimulatedTestDriveUnit() override;

    void start() { m_component.start(); }
    void stop() { m_component.stop(); }
    SimulatedKovantaComponent &component() { return m_component; }

    // Command frames taken on 0x020, and how many of them were GO_TO_BOOTLOADER.
    int commandFrames() const { return m_commands.load(); }
    int bootloaderCommands() const { return m_bootloaderCommands.load(); }

    void receiveCANMessage(const connectivity::CANMessage &message) override;

private:
    const std::shared_ptr<connectivity::CANif> m_end;
    SimulatedKovantaComponent m_component;
    std::atomic<int> m_commands{0};
    std::atomic<int> m_bootloaderCommands{0};
};

} // namespace gantrel::test::kovanta
