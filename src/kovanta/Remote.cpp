#include "kovanta/Remote.h"

#include "kovanta/RemoteProperty.h"

namespace gantrel::kovanta {

Remote::Remote(Key key)
    : KovantaModule(key, DeviceRole::REMOTE, RemoteProperty::CONNECTIVITY_STATE(), RemoteProperty::HEART_BEAT(),
                    RemoteProperty::PARAMETERS())
{
}

void Remote::restart(bool)
{
}

void Remote::handleEDCANMessage(const ProcessedMessage &)
{
}

} // namespace gantrel::kovanta
