#pragma once
// The Kovanta integration cable.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class IntegrationCable : public KovantaModule
{
public:
    explicit IntegrationCable(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
