#include "quorra/iot/IoTProperty.h"

namespace gantrel::quorra::iot {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &IoTProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &IoTProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::IOTHeartbeat);
    return key;
}

Property<::gantrel::quorra::parameters::Parameters> &IoTProperty::PARAMETERS()
{
    static Property<::gantrel::quorra::parameters::Parameters> key(CANID::IOTParCmdResp);
    return key;
}

} // namespace gantrel::quorra::iot
