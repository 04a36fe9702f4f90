#pragma once
// The Kovanta battery: status, debug and hardware-test frames on STATUS, DEBUG and HW_TEST.
#include "kovanta/ComponentModule.h"

namespace gantrel::kovanta {

class Battery : public ComponentModule
{
public:
    explicit Battery(Key key);

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
