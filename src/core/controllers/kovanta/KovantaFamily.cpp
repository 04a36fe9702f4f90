#include "core/controllers/kovanta/KovantaFamily.h"

#include "core/ViewLoader.h"
#include "core/controllers/kovanta/KovantaFirmwareUpdaterController.h"
#include "core/controllers/kovanta/KovantaMainDuties.h"

namespace gantrel::core::controllers {

void KovantaFamily::registerViews(ViewLoader& loader) const
{
    loader.registerView(KovantaFirmwareUpdaterController::VIEW, &KovantaFirmwareUpdaterController::buildView);
}

std::unique_ptr<MainDuties> KovantaFamily::makeMainDuties(MainController& main) const
{
    return std::make_unique<KovantaMainDuties>(main);
}

} // namespace gantrel::core::controllers
