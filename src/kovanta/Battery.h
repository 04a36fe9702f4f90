#pragma once
// The Kovanta battery.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class Battery : public KovantaModule
{
public:
    explicit Battery(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
