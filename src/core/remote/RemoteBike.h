#pragma once
// The bike remote support hands to the supporter, as its family gives it (MainDuties::
// remoteSupportBike): the CAN bus and the device-model root bound to it, the serial link and
// its client, and the supporter's remote operations. While support runs, the relays take the
// places of the bus interface and of the serial device; at its end both go back.
#include "connectivity/BoundCanUser.h"
#include "connectivity/CanConfig.h"
#include "connectivity/USBDeviceType.h"
#include "core/remote/RemoteOperations.h"

#include <functional>
#include <memory>

namespace gantrel::connectivity {
class SerialDevice;
}

namespace gantrel::core::remote {

struct RemoteBike
{
    // The bus configuration of the relayed bus (NOT_DEFINED: no bus) and the root bound to it
    // (nullptr: none).
    connectivity::CanConfig canConfig = connectivity::CanConfig::NOT_DEFINED;
    std::shared_ptr<connectivity::BoundCanUser> canUser;
    // The relayed serial link's device type (NA: none) and its client: the device the client
    // uses now, and giving it another. Both empty: no client.
    connectivity::USBDeviceType serialType;
    std::function<std::shared_ptr<connectivity::SerialDevice>()> serialDevice;
    std::function<void(std::shared_ptr<connectivity::SerialDevice>)> setSerialDevice;
    // Makes the supporter's remote operations (empty: the operations are ignored).
    std::function<std::unique_ptr<RemoteOperations>(RemoteOperations::Context)> makeOperations;
};

} // namespace gantrel::core::remote
