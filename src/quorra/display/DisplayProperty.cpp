#include "quorra/display/DisplayProperty.h"

namespace gantrel::quorra::display {

using CANID = QorCANMessage::CANID;

Property<ModuleState> &DisplayProperty::CONNECTIVITY()
{
    static Property<ModuleState> key;
    return key;
}

Property<HeartBeat> &DisplayProperty::HEART_BEAT()
{
    static Property<HeartBeat> key(CANID::DispHeartbeat);
    return key;
}

Property<::gantrel::quorra::parameters::Parameters> &DisplayProperty::PARAMETERS()
{
    static Property<::gantrel::quorra::parameters::Parameters> key(CANID::DispParCmdResp);
    return key;
}

Property<DisplayStatus> &DisplayProperty::STATUS()
{
    static Property<DisplayStatus> key(CANID::DispStatus);
    return key;
}

Property<std::vector<std::uint8_t>> &DisplayProperty::COMMAND()
{
    static Property<std::vector<std::uint8_t>> key(CANID::DispCommand);
    return key;
}

Property<DisplayErrors> &DisplayProperty::ERRORS()
{
    static Property<DisplayErrors> key(CANID::DispErrFlags);
    return key;
}

} // namespace gantrel::quorra::display
