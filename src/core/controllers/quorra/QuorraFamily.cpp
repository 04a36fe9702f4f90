/*
 * Connects the Quorra family to the framework by handing its two firmware-update windows' view
 * builders to the loader and creating the family's main-window duties.
 */
#include "core/controllers/quorra/QuorraFamily.h"

#include "core/ViewLoader.h"
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"
#include "core/controllers/quorra/QorFirmwareUpdateController.h"
#include "core/controllers/quorra/QorMainDuties.h"

namespace gantrel::core::controllers {

void QuorraFamily::registerViews(ViewLoader& loader) const
{
    loader.registerView(QorFirmwareUpdateController::VIEW, &QorFirmwareUpdateController::buildView);
    loader.registerView(QorFirmwareBundleUpdateController::VIEW, &QorFirmwareBundleUpdateController::buildView);
}

// Each call makes a new object for the given main controller, and the caller owns it.
std::unique_ptr<MainDuties> QuorraFamily::makeMainDuties(MainController& main) const
{
    return std::make_unique<QorMainDuties>(main);
}

} // namespace gantrel::core::controllers
