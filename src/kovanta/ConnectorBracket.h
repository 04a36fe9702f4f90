#pragma once
// The Kovanta connector bracket.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class ConnectorBracket : public KovantaModule
{
public:
    explicit ConnectorBracket(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
