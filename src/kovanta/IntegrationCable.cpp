#include "kovanta/IntegrationCable.h"

#include "kovanta/DispatchFrame.h"
#include "kovanta/IntegrationCableParameter.h"
#include "kovanta/IntegrationCableProperty.h"

namespace gantrel::kovanta {

IntegrationCable::IntegrationCable(Key key)
    : ComponentModule(key, DeviceRole::INTEGRATION_CABLE, IntegrationCableProperty::CONNECTIVITY_STATE(),
                      IntegrationCableProperty::HEART_BEAT(), IntegrationCableProperty::PARAMETERS(),
                      Catalogue{IntegrationCableParameter::SERIAL_NUMBER(), IntegrationCableParameter::RESET(),
                                IntegrationCableParameter::GO2BL()})
{
}

void IntegrationCable::handleEDCANMessage(const ProcessedMessage &message)
{
    if (!message.isValid())
        return;
    switch (message.message()) {
    case Messages::IntegrationCable_Status:
        dispatchFrame(*this, message, IntegrationCableProperty::STATUS());
        break;
    case Messages::IntegrationCable_Debug:
        dispatchFrame(*this, message, IntegrationCableProperty::DEBUG());
        break;
    default:
        break;
    }
}

} // namespace gantrel::kovanta
