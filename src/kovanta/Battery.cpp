#include "kovanta/Battery.h"

#include "kovanta/BatteryParameter.h"
#include "kovanta/BatteryProperty.h"
#include "kovanta/DispatchFrame.h"

namespace gantrel::kovanta {

Battery::Battery(Key key)
    : ComponentModule(key, DeviceRole::BATTERY, BatteryProperty::CONNECTIVITY_STATE(), BatteryProperty::HEART_BEAT(),
                      BatteryProperty::PARAMETERS(),
                      Catalogue{BatteryParameter::SERIAL_NUMBER(), BatteryParameter::RESET(), BatteryParameter::GO2BL()})
{
}

void Battery::handleEDCANMessage(const ProcessedMessage &message)
{
    if (!message.isValid())
        return;
    switch (message.message()) {
    case Messages::Battery_Status:
        dispatchFrame(*this, message, BatteryProperty::STATUS());
        break;
    case Messages::Battery_Debug:
        dispatchFrame(*this, message, BatteryProperty::DEBUG());
        break;
    case Messages::Battery_HwTest:
        dispatchFrame(*this, message, BatteryProperty::HW_TEST());
        break;
    default:
        break;
    }
}

} // namespace gantrel::kovanta
