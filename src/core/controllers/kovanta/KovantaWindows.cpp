#include "core/controllers/kovanta/KovantaWindows.h"

#include "core/ServiceGantrelApp.h"
#include "core/controllers/kovanta/KovantaFirmwareUpdaterController.h"

namespace gantrel::core::controllers {

void KovantaWindows::kovantaFWUpdater()
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("KovantaFirmwareUpdaterView"), QStringLiteral("KV1 Firmware Update"),
        ServiceGantrelApp::getCoreBundle(), Qt::ApplicationModal, false,
        QStringLiteral("Error loading KV1 Firmware Updater"),
        [] { return std::make_shared<KovantaFirmwareUpdaterController>(); },
        [](BaseController& c) { static_cast<KovantaFirmwareUpdaterController&>(c).prepareView(); });
}

} // namespace gantrel::core::controllers
