#pragma once
// The Kovanta integration cable: status and debug frames on STATUS and DEBUG; its bootloader client
// is the serial one, through which restart() leaves its bootloader.
#include "kovanta/ComponentModule.h"

namespace gantrel::kovanta {

class IntegrationCable : public ComponentModule
{
public:
    explicit IntegrationCable(Key key);

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
