#include "basic/controllers/kovanta/KovantaBasicFamily.h"

#include "basic/controllers/PageRoleSets.h"
#include "basic/controllers/kovanta/KV1ConfigurationDataController.h"
#include "basic/controllers/kovanta/KV1LogMemoryController.h"
#include "basic/controllers/kovanta/KovantaFirmwareUpdateController.h"
#include "basic/controllers/kovanta/KovantaLiveDataController.h"
#include "basic/controllers/kovanta/KovantaProductInformationDataController.h"
#include "core/ServiceGantrelApp.h"

namespace gantrel::basic::controllers {

using enum core::auth::AuthRoles;
using core::PageRow;

void KovantaBasicFamily::registerPages() const
{
    KV1LogMemoryController::registerPage(*core::ServiceGantrelApp::getLoader());
    KovantaProductInformationDataController::registerPage();
    KovantaLiveDataController::registerPage();
    KV1ConfigurationDataController::registerPage();
    KovantaFirmwareUpdateController::registerPage();
}

const QList<PageRow>& KovantaBasicFamily::pageRows() const
{
    static const QList<PageRow> rows{
        {"basic::controllers::KovantaProductInformationDataController", "product_information.heading", "QR_CODE_2", 3,
         PageRoleSets::D},
        {"basic::controllers::KovantaLiveDataController", "LIVE DATA", "BAR_CHART", 1, PageRoleSets::D},
        {"basic::controllers::KV1ConfigurationDataController",
         "qor_configuration.heading",
         "CONSTRUCTION_O",
         9,
         {OEM, VELKO_SUPERUSER, VELKO_SERVICE}},
        {"basic::controllers::KovantaFirmwareUpdateController", "qor_firmware_update.heading", "SYNC", 1, PageRoleSets::D},
        {"basic::controllers::KV1LogMemoryController", "logs.heading", "FORMAT_LIST_BULLETED", 1, {VELKO_SUPERUSER}},
    };
    return rows;
}

} // namespace gantrel::basic::controllers
