#include "core/controllers/quorra/QorWindows.h"

#include "core/ServiceGantrelApp.h"
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"
#include "core/controllers/quorra/QorFirmwareUpdateController.h"

namespace gantrel::core::controllers {

void QorWindows::qorFWBundleUpdater(std::shared_ptr<quorra::FirmwareBundle> bundle)
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("QorFirmwareBundleUpdateView"), QStringLiteral("QUORRA Firmware Update"),
        ServiceGantrelApp::getCoreBundle(), Qt::ApplicationModal, false,
        QStringLiteral("Error opening QUORRA firmware bundle updater: "),
        [] { return std::make_shared<QorFirmwareBundleUpdateController>(); },
        [bundle](BaseController& c) {
            auto& window = static_cast<QorFirmwareBundleUpdateController&>(c);
            window.prepareView();
            if (bundle)
                window.setSelectedBundle(bundle);
        });
}

void QorWindows::qorFWUpdater()
{
    ServiceGantrelApp::openWindow(
        QStringLiteral("QorFirmwareUpdateView"), QStringLiteral("QUORRA Firmware Update"),
        ServiceGantrelApp::getCoreBundle(), Qt::ApplicationModal, false,
        QStringLiteral("Error opening QUORRA firmware updater: "),
        [] { return std::make_shared<QorFirmwareUpdateController>(); },
        [](BaseController& c) { static_cast<QorFirmwareUpdateController&>(c).prepareView(); });
}

} // namespace gantrel::core::controllers
