#include "quorra/motor/MotorProperty.h"

namespace gantrel::quorra::motor {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &MotorProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &MotorProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::MotorHeartbeat);
    return key;
}

Property<quorra::parameters::Parameters> &MotorProperty::PARAMETERS()
{
    static Property<quorra::parameters::Parameters> key(CANID::MotorParCmdResp);
    return key;
}

Property<MotorStatus1> &MotorProperty::STATUS_1()
{
    static Property<MotorStatus1> key(CANID::MotorStatus1);
    return key;
}

Property<MotorStatus2> &MotorProperty::STATUS_2()
{
    static Property<MotorStatus2> key(CANID::MotorStatus2);
    return key;
}

Property<MotorStatus3> &MotorProperty::STATUS_3()
{
    static Property<MotorStatus3> key(CANID::MotorStatus3);
    return key;
}

Property<MotorStatus4> &MotorProperty::STATUS_4()
{
    static Property<MotorStatus4> key(CANID::MotorStatus4);
    return key;
}

Property<MotorDriveStatus> &MotorProperty::DRIVE_STATUS()
{
    static Property<MotorDriveStatus> key(CANID::MotorDriveStatus);
    return key;
}

Property<MotorSpeedSensor> &MotorProperty::SPEED_SENSOR()
{
    static Property<MotorSpeedSensor> key(CANID::MotorSpeedSensor);
    return key;
}

Property<MotorErrors1> &MotorProperty::ERRORS1()
{
    static Property<MotorErrors1> key(CANID::MotorErrFlags1);
    return key;
}

Property<MotorErrors2> &MotorProperty::ERRORS2()
{
    static Property<MotorErrors2> key(CANID::MotorErrFlags2);
    return key;
}

Property<MotorRangeExtStatus> &MotorProperty::RANGE_EXTENDER_STATUS()
{
    static Property<MotorRangeExtStatus> key(CANID::MotorRangeExtStatus);
    return key;
}

Property<MotorFlashStatus> &MotorProperty::FLASH_STATUS()
{
    static Property<MotorFlashStatus> key;
    return key;
}

Property<KickOverrunState> &MotorProperty::KICK_OVERRUN_STATUS()
{
    static Property<KickOverrunState> key;
    return key;
}

} // namespace gantrel::quorra::motor
