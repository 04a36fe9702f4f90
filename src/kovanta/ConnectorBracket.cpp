#include "kovanta/ConnectorBracket.h"

#include "kovanta/ConnectorBracketParameter.h"
#include "kovanta/ConnectorBracketProperty.h"
#include "kovanta/DispatchFrame.h"

namespace gantrel::kovanta {

ConnectorBracket::ConnectorBracket(Key key)
    : ComponentModule(key, DeviceRole::CONNECTOR_BRACKET, ConnectorBracketProperty::CONNECTIVITY_STATE(),
                      ConnectorBracketProperty::HEART_BEAT(), ConnectorBracketProperty::PARAMETERS(),
                      Catalogue{ConnectorBracketParameter::SERIAL_NUMBER(), ConnectorBracketParameter::RESET(),
                                ConnectorBracketParameter::GO2BL()})
{
}

void ConnectorBracket::handleEDCANMessage(const ProcessedMessage &message)
{
    if (!message.isValid())
        return;
    switch (message.message()) {
    case Messages::ConnectorBracket_Status:
        dispatchFrame(*this, message, ConnectorBracketProperty::STATUS());
        break;
    case Messages::ConnectorBracket_Debug:
        dispatchFrame(*this, message, ConnectorBracketProperty::DEBUG());
        break;
    default:
        break;
    }
}

} // namespace gantrel::kovanta
