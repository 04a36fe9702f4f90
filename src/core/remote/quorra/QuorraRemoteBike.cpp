#include "core/remote/quorra/QuorraRemoteBike.h"

#include "connectivity/SerialDevice.h"
#include "quorra/QorSystem.h"
#include "quorra/display/Display.h"
#include "quorra/display/NordicBootloader.h"

namespace gantrel::core::remote {

RemoteBike QuorraRemoteBike::of(std::shared_ptr<quorra::QorSystem> system, QuorraRemoteOperations::Timings timings)
{
    RemoteBike bike;
    bike.canConfig = connectivity::CanConfig::CLASSIC;
    bike.canUser = system;
    bike.serialType = connectivity::USBDeviceType::QUORRA_HMI_BL;
    if (quorra::display::NordicBootloader* dfu =
            system && system->getDisplay() ? system->getDisplay()->getDfuBootloader() : nullptr) {
        // The hooks hold the system, which owns the display and its DFU client.
        const std::shared_ptr<quorra::display::NordicBootloader> bootloader(system, dfu);
        bike.serialDevice = [bootloader] { return bootloader->getSerialDevice(); };
        bike.setSerialDevice = [bootloader](std::shared_ptr<connectivity::SerialDevice> device) {
            bootloader->setSerialDevice(std::move(device));
        };
    }
    bike.makeOperations = [timings](RemoteOperations::Context context) -> std::unique_ptr<RemoteOperations> {
        return std::make_unique<QuorraRemoteOperations>(std::move(context), timings);
    };
    return bike;
}

} // namespace gantrel::core::remote
