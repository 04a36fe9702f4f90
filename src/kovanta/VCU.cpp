#include "kovanta/VCU.h"

#include "kovanta/DispatchFrame.h"
#include "kovanta/VCUParameter.h"
#include "kovanta/VCUProperty.h"

namespace gantrel::kovanta {

VCU::VCU(Key key)
    : ComponentModule(key, DeviceRole::VCU, VCUProperty::CONNECTIVITY_STATE(), VCUProperty::HEART_BEAT(),
                      VCUProperty::PARAMETERS(),
                      Catalogue{VCUParameter::SERIAL_NUMBER(), VCUParameter::RESET(), VCUParameter::GO2BL()})
{
}

void VCU::handleEDCANMessage(const ProcessedMessage &message)
{
    if (!message.isValid())
        return;
    switch (message.message()) {
    case Messages::VCU_Status:
        dispatchFrame(*this, message, VCUProperty::STATUS());
        break;
    case Messages::VCU_Debug:
        dispatchFrame(*this, message, VCUProperty::DEBUG());
        break;
    case Messages::VCU_GNSS:
        dispatchFrame(*this, message, VCUProperty::GNSS());
        break;
    default:
        break;
    }
}

} // namespace gantrel::kovanta
