#include "kovanta/ConnectorBracket.h"

#include "kovanta/ConnectorBracketProperty.h"

namespace gantrel::kovanta {

ConnectorBracket::ConnectorBracket(Key key)
    : KovantaModule(key, DeviceRole::CONNECTOR_BRACKET, ConnectorBracketProperty::CONNECTIVITY_STATE(), ConnectorBracketProperty::HEART_BEAT(),
                    ConnectorBracketProperty::PARAMETERS())
{
}

void ConnectorBracket::restart(bool)
{
}

void ConnectorBracket::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
