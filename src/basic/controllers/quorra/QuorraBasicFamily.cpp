#include "basic/controllers/quorra/QuorraBasicFamily.h"

#include "basic/controllers/PageRoleSets.h"
#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "basic/controllers/quorra/QorFirmwareUpdateController.h"
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "basic/controllers/quorra/QorTSCalibrationController.h"
#include "core/ServiceGantrelApp.h"

namespace gantrel::basic::controllers {

using enum core::auth::AuthRoles;
using core::PageRow;

void QuorraBasicFamily::registerPages() const
{
    QorLogMemoryController::registerPage(*core::ServiceGantrelApp::getLoader());
    QorLiveDataController::registerPage();
    QorProductInformationDataController::registerPage();
    QorConfigurationDataController::registerPage();
    QorFirmwareUpdateController::registerPage();
    QorTSCalibrationController::registerPage();
}

const QList<PageRow>& QuorraBasicFamily::pageRows() const
{
    static const QList<PageRow> rows{
        {"basic::controllers::QorProductInformationDataController", "qor_product_information.heading", "QR_CODE_2", 3,
         PageRoleSets::A},
        {"basic::controllers::QorLiveDataController", "qor_live_data.heading", "BAR_CHART", 9, PageRoleSets::A},
        {"basic::controllers::QorConfigurationDataController", "qor_configuration.heading", "CONSTRUCTION_O", 9,
         PageRoleSets::A},
        {"basic::controllers::QorFirmwareUpdateController", "qor_firmware_update.heading", "SYNC", 9, PageRoleSets::B,
         PageRow::UPDATE_NOTICE},
        {"basic::controllers::QorTSCalibrationController", "CALIBRATION", "AUTO_GRAPH_O", 9, PageRoleSets::B},
        {"basic::controllers::QorLogMemoryController",
         "logs.heading",
         "FORMAT_LIST_BULLETED",
         1,
         {DEALER, OEM, OEM_PRODUCTION, VELKO_SERVICE, VELKO_SUPERUSER}},
    };
    return rows;
}

} // namespace gantrel::basic::controllers
