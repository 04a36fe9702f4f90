/*
 * Ties the family's page controllers to the table that describes them. registerPages puts each
 * controller's factory in the registry, and pageRows names the same controllers by string, so the
 * two lists have to be changed together.
 */
#include "basic/controllers/brenna/BrennaBasicFamily.h"

#include "basic/controllers/PageRoleSets.h"
#include "basic/controllers/brenna/BikeUsageDataBasicController.h"
#include "basic/controllers/brenna/ConfigurationDataBasicController.h"
#include "basic/controllers/brenna/DiagnosisBasicController.h"
#include "basic/controllers/brenna/FirmwareUpdateController.h"
#include "basic/controllers/brenna/LiveDataController.h"
#include "basic/controllers/brenna/ProductInformationDataController.h"
#include "basic/controllers/brenna/RidingBehaviourController.h"
#include "basic/controllers/brenna/TSCalibrationController.h"

namespace gantrel::basic::controllers {

using core::PageRow;

void BrennaBasicFamily::registerPages() const
{
    // The order of these calls differs from the order of the table: diagnosis is registered first
    // but is the third row.
    DiagnosisBasicController::registerPage();
    ProductInformationDataController::registerPage();
    BikeUsageDataBasicController::registerPage();
    ConfigurationDataBasicController::registerPage();
    LiveDataController::registerPage();
    RidingBehaviourController::registerPage();
    TSCalibrationController::registerPage();
    FirmwareUpdateController::registerPage();
}

const QList<PageRow>& BrennaBasicFamily::pageRows() const
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The first string of a row must equal the name its controller registers under, as with
    // BikeUsageDataBasicController::CLASS_NAME; the compiler does not check this. Only the last
    // row sets the extra PageRow field, the others leave it at its default.
    static const QList<PageRow> rows{
        {"basic::controllers::ProductInformationDataController", "product_information.heading", "QR_CODE_2", 3,
         PageRoleSets::A},
        {"basic::controllers::BikeUsageDataBasicController", "bike_usage.heading", "DIRECTIONS_BIKE", 1, PageRoleSets::A},
        {"basic::controllers::DiagnosisBasicController", "diagnosis.heading", "BIOTECH", 1, PageRoleSets::C},
        {"basic::controllers::LiveDataController", "live_data.heading", "BAR_CHART", 1, PageRoleSets::A},
        {"basic::controllers::ConfigurationDataBasicController", "configuration.heading", "CONSTRUCTION_O", 1,
         PageRoleSets::C},
        {"basic::controllers::RidingBehaviourController", "customizer.heading", "TUNE", 1, PageRoleSets::A},
        {"basic::controllers::FirmwareUpdateController", "firmware_update.heading", "SYNC", 1, PageRoleSets::B},
        {"basic::controllers::TSCalibrationController", "CALIBRATION", "AUTO_GRAPH_O", 1, PageRoleSets::B,
         PageRow::CALIBRATION},
    };
    return rows;
}

} // namespace gantrel::basic::controllers
