#pragma once
// The Kovanta VCU: status, debug and position frames on STATUS, DEBUG and GNSS. It counts as running
// its bootloader for restart() only while its state is BL_CONNECTED.
#include "kovanta/ComponentModule.h"

namespace gantrel::kovanta {

class VCU : public ComponentModule
{
public:
    explicit VCU(Key key);

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
    bool runsBootloader() const override { return getState() == ModuleState::BL_CONNECTED; }
};

} // namespace gantrel::kovanta
