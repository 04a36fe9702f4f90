#include "quorra/battery/BatteryProperty.h"

namespace gantrel::quorra::battery {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &BatteryProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &BatteryProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::BattHeartbeat);
    return key;
}

Property<::gantrel::quorra::parameters::Parameters> &BatteryProperty::PARAMETERS()
{
    static Property<::gantrel::quorra::parameters::Parameters> key(CANID::BattParCmdResp);
    return key;
}

Property<BatteryVoltages> &BatteryProperty::VOLTAGES()
{
    static Property<BatteryVoltages> key(CANID::BattVoltages);
    return key;
}

Property<BatteryOutCurrents> &BatteryProperty::OUT_CURRENTS()
{
    static Property<BatteryOutCurrents> key(CANID::BattOutCurrents);
    return key;
}

Property<BatteryChargeHealth> &BatteryProperty::CHARGE_HEALTH()
{
    static Property<BatteryChargeHealth> key(CANID::BattChargeHealth);
    return key;
}

Property<std::int64_t> &BatteryProperty::DATETIME()
{
    static Property<std::int64_t> key(CANID::BattDateTime);
    return key;
}

Property<BatteryStatus> &BatteryProperty::STATUS()
{
    static Property<BatteryStatus> key(CANID::BattStatus);
    return key;
}

Property<BatteryTemps> &BatteryProperty::TEMPERATURES()
{
    static Property<BatteryTemps> key(CANID::BattTemps);
    return key;
}

} // namespace gantrel::quorra::battery
