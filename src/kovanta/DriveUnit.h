#pragma once
// The Kovanta drive unit.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class DriveUnit : public KovantaModule
{
public:
    explicit DriveUnit(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
