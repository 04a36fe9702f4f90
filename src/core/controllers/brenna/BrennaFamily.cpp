#include "core/controllers/brenna/BrennaFamily.h"

#include "core/ViewLoader.h"
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"
#include "core/controllers/brenna/BreMainDuties.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/brenna/TorqueCalibrationController.h"

namespace gantrel::core::controllers {

void BrennaFamily::registerViews(ViewLoader& loader) const
{
    loader.registerView(FirmwareUpdateController::VIEW, &FirmwareUpdateController::buildView);
    loader.registerView(BatteryFirmwareUpdateController::VIEW, &BatteryFirmwareUpdateController::buildView);
    loader.registerView(TorqueCalibrationController::VIEW, &TorqueCalibrationController::buildView);
}

std::unique_ptr<MainDuties> BrennaFamily::makeMainDuties(MainController& main) const
{
    return std::make_unique<BreMainDuties>(main);
}

} // namespace gantrel::core::controllers
