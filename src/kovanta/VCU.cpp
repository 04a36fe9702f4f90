#include "kovanta/VCU.h"

#include "kovanta/VCUProperty.h"

namespace gantrel::kovanta {

VCU::VCU(Key key)
    : KovantaModule(key, DeviceRole::VCU, VCUProperty::CONNECTIVITY_STATE(), VCUProperty::HEART_BEAT(),
                    VCUProperty::PARAMETERS())
{
}

void VCU::restart(bool)
{
}

void VCU::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
