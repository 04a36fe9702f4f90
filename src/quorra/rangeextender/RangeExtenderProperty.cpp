#include "quorra/rangeextender/RangeExtenderProperty.h"

namespace gantrel::quorra::rangeextender {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &RangeExtenderProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &RangeExtenderProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::RangeExtHeartbeat);
    return key;
}

Property<RangeExtenderStatus> &RangeExtenderProperty::STATUS()
{
    static Property<RangeExtenderStatus> key(CANID::RangeExtStatus);
    return key;
}

Property<RangeExtenderChargeHealth> &RangeExtenderProperty::CHARGE_HEALTH()
{
    static Property<RangeExtenderChargeHealth> key(CANID::RangeExtChargeHealth);
    return key;
}

Property<RangeExtenderTemps> &RangeExtenderProperty::TEMPERATURES()
{
    static Property<RangeExtenderTemps> key(CANID::RangeExtTemps);
    return key;
}

Property<std::int64_t> &RangeExtenderProperty::DATETIME()
{
    static Property<std::int64_t> key(CANID::RangeExtDateTime);
    return key;
}

Property<::gantrel::quorra::parameters::Parameters> &RangeExtenderProperty::PARAMETERS()
{
    static Property<::gantrel::quorra::parameters::Parameters> key(CANID::RangeExtParCmdResp);
    return key;
}

Property<RangeExtenderVoltages> &RangeExtenderProperty::VOLTAGES()
{
    static Property<RangeExtenderVoltages> key(CANID::RangeExtVoltages);
    return key;
}

Property<RangeExtenderOutCurrents> &RangeExtenderProperty::OUT_CURRENTS()
{
    static Property<RangeExtenderOutCurrents> key(CANID::RangeExtOutCurrents);
    return key;
}

} // namespace gantrel::quorra::rangeextender
