#include "kovanta/TorqueSensor.h"

#include "kovanta/TSProperty.h"

namespace gantrel::kovanta {

TorqueSensor::TorqueSensor(Key key)
    : KovantaModule(key, DeviceRole::TS, TSProperty::CONNECTIVITY_STATE(), TSProperty::HEART_BEAT(),
                    TSProperty::PARAMETERS())
{
}

void TorqueSensor::restart(bool)
{
}

void TorqueSensor::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
