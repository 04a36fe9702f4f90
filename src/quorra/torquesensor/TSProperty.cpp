#include "quorra/torquesensor/TSProperty.h"

namespace gantrel::quorra::torquesensor {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &TSProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &TSProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::TSHeartbeat);
    return key;
}

Property<quorra::parameters::Parameters> &TSProperty::PARAMETERS()
{
    static Property<quorra::parameters::Parameters> key(CANID::TSParCmdResp);
    return key;
}

Property<TSParametersMS> &TSProperty::PARAMETERS_MS()
{
    static Property<TSParametersMS> key(CANID::TSCmdResp);
    return key;
}

Property<TorqueCadence> &TSProperty::TORQUE_CADENCE()
{
    static Property<TorqueCadence> key(CANID::TSTrqCadence);
    return key;
}

Property<torquesensor::RSN> &TSProperty::RSN()
{
    static Property<torquesensor::RSN> key(CANID::TSTrqCadence);
    return key;
}

Property<RawCadence> &TSProperty::RAW_CADENCE()
{
    static Property<RawCadence> key(CANID::TSRawCadence);
    return key;
}

Property<TSStatus> &TSProperty::STATUS()
{
    static Property<TSStatus> key(CANID::TSStatus);
    return key;
}

} // namespace gantrel::quorra::torquesensor
