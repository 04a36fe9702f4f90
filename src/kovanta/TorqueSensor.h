#pragma once
// The Kovanta torque sensor.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class TorqueSensor : public KovantaModule
{
public:
    explicit TorqueSensor(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
