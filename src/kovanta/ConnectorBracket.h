#pragma once
// The Kovanta connector bracket: status and debug frames on STATUS and DEBUG.
#include "kovanta/ComponentModule.h"

namespace gantrel::kovanta {

class ConnectorBracket : public ComponentModule
{
public:
    explicit ConnectorBracket(Key key);

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
