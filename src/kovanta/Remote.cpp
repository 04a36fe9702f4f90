#include "kovanta/Remote.h"

#include "kovanta/DispatchFrame.h"
#include "kovanta/RemoteProperty.h"

namespace gantrel::kovanta {

Remote::Remote(Key key)
    : KovantaModule(key, DeviceRole::REMOTE, RemoteProperty::CONNECTIVITY_STATE(), RemoteProperty::HEART_BEAT(),
                    RemoteProperty::PARAMETERS())
{
}

void Remote::restart(bool) {}

void Remote::handleEDCANMessage(const ProcessedMessage &message)
{
    if (message.isValid() && message.message() == Messages::Remote_Status)
        dispatchFrame(*this, message, RemoteProperty::STATUS());
}

} // namespace gantrel::kovanta
