#pragma once
// The Kovanta torque sensor: the clear status frame on STATUS, the authenticated one on STATUS_AUTH
// (never on STATUS), the debug frame on DEBUG.
#include "kovanta/ComponentModule.h"

namespace gantrel::kovanta {

class TorqueSensor : public ComponentModule
{
public:
    explicit TorqueSensor(Key key);

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
