#include "kovanta/IntegrationCable.h"

#include "kovanta/IntegrationCableProperty.h"

namespace gantrel::kovanta {

IntegrationCable::IntegrationCable(Key key)
    : KovantaModule(key, DeviceRole::INTEGRATION_CABLE, IntegrationCableProperty::CONNECTIVITY_STATE(), IntegrationCableProperty::HEART_BEAT(),
                    IntegrationCableProperty::PARAMETERS())
{
}

void IntegrationCable::restart(bool)
{
}

void IntegrationCable::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
