#pragma once
// The Kovanta drive unit: its status frame on STATUS, its serial number on coming up, and its
// motor runner, stopped on every change of the connection state. A unit whose heart-beat
// reports the test type DRIVE_UNIT_TEST is read nothing, and goes into its bootloader on the
// motor controller's GO_TO_BOOTLOADER frame (id 0x020, in clear) instead of Go2Bl.
#include "kovanta/ComponentModule.h"

#include <memory>

namespace gantrel::kovanta {

class MotorRunner;

class DriveUnit : public ComponentModule
{
public:
    explicit DriveUnit(Key key);
    ~DriveUnit() override;

    // True at once, with no bus traffic, for a test unit.
    bool readProductionData() override;
    void restart(bool toBootloader) override;

    MotorRunner &getMotorRunner() const { return *m_motorRunner; }

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
    // Stops the motor runner (with its lock) and resets it, then as every component module.
    void handleStateChange(ModuleState oldState, ModuleState newState) override;

private:
    bool isTestUnit() const;

    std::unique_ptr<MotorRunner> m_motorRunner;
};

} // namespace gantrel::kovanta
