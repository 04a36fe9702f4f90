#include "kovanta/Battery.h"

#include "kovanta/BatteryProperty.h"

namespace gantrel::kovanta {

Battery::Battery(Key key)
    : KovantaModule(key, DeviceRole::BATTERY, BatteryProperty::CONNECTIVITY_STATE(), BatteryProperty::HEART_BEAT(),
                    BatteryProperty::PARAMETERS())
{
}

void Battery::restart(bool)
{
}

void Battery::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
