#pragma once
// The Quorra bike as remote support hands it to the supporter: the Quorra/Brenna bus with the
// Quorra system on it, the display bootloader's serial link with the display's DFU client, and
// the torque-sensor parameter reads as remote operations.
#include "core/remote/RemoteBike.h"
#include "core/remote/quorra/QuorraRemoteOperations.h"

#include <memory>

namespace gantrel::quorra {
class QorSystem;
}

namespace gantrel::core::remote {

class QuorraRemoteBike
{
public:
    // system: nullptr gives the bus and the serial link without a root or a DFU client.
    static RemoteBike of(std::shared_ptr<quorra::QorSystem> system, QuorraRemoteOperations::Timings timings = {});
};

} // namespace gantrel::core::remote
