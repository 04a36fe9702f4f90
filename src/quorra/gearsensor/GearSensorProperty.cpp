#include "quorra/gearsensor/GearSensorProperty.h"

namespace gantrel::quorra::gearsensor {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &GearSensorProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &GearSensorProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::GSHeartbeat);
    return key;
}

Property<GearShiftState> &GearSensorProperty::GEAR_SHIFT_STATE()
{
    static Property<GearShiftState> key(CANID::GearSensorStatus);
    return key;
}

} // namespace gantrel::quorra::gearsensor
