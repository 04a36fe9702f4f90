#include "kovanta/DriveUnit.h"

#include "kovanta/DriveUnitProperty.h"

namespace gantrel::kovanta {

DriveUnit::DriveUnit(Key key)
    : KovantaModule(key, DeviceRole::DRIVE_UNIT, DriveUnitProperty::CONNECTIVITY_STATE(), DriveUnitProperty::HEART_BEAT(),
                    DriveUnitProperty::PARAMETERS())
{
}

void DriveUnit::restart(bool)
{
}

void DriveUnit::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
