#include "kovanta/TorqueSensor.h"

#include "kovanta/DispatchFrame.h"
#include "kovanta/TSParameter.h"
#include "kovanta/TSProperty.h"

namespace gantrel::kovanta {

TorqueSensor::TorqueSensor(Key key)
    : ComponentModule(key, DeviceRole::TS, TSProperty::CONNECTIVITY_STATE(), TSProperty::HEART_BEAT(),
                      TSProperty::PARAMETERS(),
                      Catalogue{TSParameter::SERIAL_NUMBER(), TSParameter::RESET(), TSParameter::GO2BL()})
{
}

void TorqueSensor::handleEDCANMessage(const ProcessedMessage &message)
{
    if (!message.isValid())
        return;
    switch (message.message()) {
    case Messages::TorqueSensor_Status:
        dispatchFrame(*this, message, TSProperty::STATUS());
        break;
    case Messages::TorqueSensor_Status_auth:
        dispatchFrame(*this, message, TSProperty::STATUS_AUTH());
        break;
    case Messages::TorqueSensor_Debug:
        dispatchFrame(*this, message, TSProperty::DEBUG());
        break;
    default:
        break;
    }
}

} // namespace gantrel::kovanta
