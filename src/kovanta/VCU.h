#pragma once
// The Kovanta vehicle control unit.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class VCU : public KovantaModule
{
public:
    explicit VCU(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
