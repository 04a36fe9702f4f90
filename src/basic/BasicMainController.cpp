#include "basic/BasicMainController.h"

#include "basic/controllers/brenna/DiagnosisBasicController.h"
#include "basic/controllers/brenna/BikeUsageDataBasicController.h"
#include "basic/controllers/brenna/ConfigurationDataBasicController.h"
#include "basic/controllers/brenna/LiveDataController.h"
#include "basic/controllers/brenna/ProductInformationDataController.h"
#include "basic/controllers/brenna/FirmwareUpdateController.h"
#include "basic/controllers/kovanta/KV1ConfigurationDataController.h"
#include "basic/controllers/kovanta/KovantaLiveDataController.h"
#include "basic/controllers/kovanta/KovantaProductInformationDataController.h"
#include "basic/controllers/kovanta/KovantaFirmwareUpdateController.h"
#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "basic/controllers/quorra/QorFirmwareUpdateController.h"
#include "basic/controllers/kovanta/KV1LogMemoryController.h"
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "basic/controllers/quorra/QorTSCalibrationController.h"
#include "basic/controllers/brenna/RidingBehaviourController.h"
#include "basic/controllers/brenna/TSCalibrationController.h"
#include "core/ServiceGantrelApp.h"

namespace gantrel::basic {

using core::auth::AuthRoles;
using core::ServiceGantrelApp;

namespace {

using enum AuthRoles;

const QList<AuthRoles> kSetA{BASIC, DEALER, OEM, OEM_PRODUCTION, VELKO_SUPERUSER, VELKO_SERVICE};
const QList<AuthRoles> kSetB{BASIC, OEM, OEM_PRODUCTION, DEALER, VELKO_PRODUCTION, VELKO_SUPERUSER, VELKO_SERVICE};
const QList<AuthRoles> kSetC{BASIC, OEM_PRODUCTION, VELKO_SUPERUSER};
const QList<AuthRoles> kSetD{BASIC, OEM, VELKO_PRODUCTION, VELKO_SUPERUSER, VELKO_SERVICE};

const QList<BasicMainController::PageRow> kQuorra{
    {"basic::controllers::QorProductInformationDataController", "qor_product_information.heading", "QR_CODE_2", 3, kSetA},
    {"basic::controllers::QorLiveDataController", "qor_live_data.heading", "BAR_CHART", 9, kSetA},
    {"basic::controllers::QorConfigurationDataController", "qor_configuration.heading", "CONSTRUCTION_O", 9, kSetA},
    {"basic::controllers::QorFirmwareUpdateController", "qor_firmware_update.heading", "SYNC", 9, kSetB},
    {"basic::controllers::QorTSCalibrationController", "CALIBRATION", "AUTO_GRAPH_O", 9, kSetB},
    {"basic::controllers::QorLogMemoryController", "logs.heading", "FORMAT_LIST_BULLETED", 1,
     {DEALER, OEM, OEM_PRODUCTION, VELKO_SERVICE, VELKO_SUPERUSER}},
};

const QList<BasicMainController::PageRow> kBrenna{
    {"basic::controllers::ProductInformationDataController", "product_information.heading", "QR_CODE_2", 3, kSetA},
    {"basic::controllers::BikeUsageDataBasicController", "bike_usage.heading", "DIRECTIONS_BIKE", 1, kSetA},
    {"basic::controllers::DiagnosisBasicController", "diagnosis.heading", "BIOTECH", 1, kSetC},
    {"basic::controllers::LiveDataController", "live_data.heading", "BAR_CHART", 1, kSetA},
    {"basic::controllers::ConfigurationDataBasicController", "configuration.heading", "CONSTRUCTION_O", 1, kSetC},
    {"basic::controllers::RidingBehaviourController", "customizer.heading", "TUNE", 1, kSetA},
    {"basic::controllers::FirmwareUpdateController", "firmware_update.heading", "SYNC", 1, kSetB},
    {"basic::controllers::TSCalibrationController", "CALIBRATION", "AUTO_GRAPH_O", 1, kSetB},
};

const QList<BasicMainController::PageRow> kKovanta{
    {"basic::controllers::KovantaProductInformationDataController", "product_information.heading", "QR_CODE_2", 3, kSetD},
    {"basic::controllers::KovantaLiveDataController", "LIVE DATA", "BAR_CHART", 1, kSetD},
    {"basic::controllers::KV1ConfigurationDataController", "qor_configuration.heading", "CONSTRUCTION_O", 9,
     {OEM, VELKO_SUPERUSER, VELKO_SERVICE}},
    {"basic::controllers::KovantaFirmwareUpdateController", "qor_firmware_update.heading", "SYNC", 1, kSetD},
    {"basic::controllers::KV1LogMemoryController", "logs.heading", "FORMAT_LIST_BULLETED", 1, {VELKO_SUPERUSER}},
};

const QList<BasicMainController::PageRow> kNone;

std::mutex& instanceMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<BasicMainController>& instanceSlot()
{
    static std::shared_ptr<BasicMainController> slot;
    return slot;
}

} // namespace

const QList<BasicMainController::PageRow>& BasicMainController::tableOf(ProductFamily family)
{
    switch (family) {
    case ProductFamily::QUORRA: return kQuorra;
    case ProductFamily::BRENNA: return kBrenna;
    case ProductFamily::KOVANTA: return kKovanta;
    default: return kNone;
    }
}

std::shared_ptr<BasicMainController> BasicMainController::getInstance()
{
    std::lock_guard lock(instanceMutex());
    if (!instanceSlot())
        instanceSlot() = std::make_shared<BasicMainController>();
    return instanceSlot();
}

void BasicMainController::init()
{
    auto fresh = std::make_shared<BasicMainController>();
    std::lock_guard lock(instanceMutex());
    instanceSlot() = std::move(fresh);
}

void BasicMainController::release()
{
    std::shared_ptr<BasicMainController> old;
    std::lock_guard lock(instanceMutex());
    old = std::move(instanceSlot());
}

BasicMainController::BasicMainController()
{
    m_bundle = ServiceGantrelApp::getCoreBundle();
    controllers::QorLogMemoryController::registerPage(*ServiceGantrelApp::getLoader());
    controllers::KV1LogMemoryController::registerPage(*ServiceGantrelApp::getLoader());
    controllers::QorLiveDataController::registerPage();
    controllers::QorProductInformationDataController::registerPage();
    controllers::QorConfigurationDataController::registerPage();
    controllers::QorFirmwareUpdateController::registerPage();
    controllers::QorTSCalibrationController::registerPage();
    controllers::DiagnosisBasicController::registerPage();
    controllers::ProductInformationDataController::registerPage();
    controllers::BikeUsageDataBasicController::registerPage();
    controllers::ConfigurationDataBasicController::registerPage();
    controllers::LiveDataController::registerPage();
    controllers::RidingBehaviourController::registerPage();
    // Brenna torque calibration.
    controllers::TSCalibrationController::registerPage();
    controllers::FirmwareUpdateController::registerPage();
    // Kovanta pages.
    controllers::KovantaProductInformationDataController::registerPage();
    controllers::KovantaLiveDataController::registerPage();
    controllers::KV1ConfigurationDataController::registerPage();
    // Kovanta firmware update.
    controllers::KovantaFirmwareUpdateController::registerPage();
    initLogger();
    createPages();
}

void BasicMainController::createPages()
{
    m_pages.clear();
    for (ProductFamily family : {ProductFamily::QUORRA, ProductFamily::BRENNA, ProductFamily::KOVANTA}) {
        if (!ServiceGantrelApp::isSystemSupported(family))
            continue;
        PageList& list = m_pages[family];
        const auto& rows = tableOf(family);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const PageRow& row = rows[i];
            auto page = std::make_shared<core::Page>(QString::fromLatin1(row.controllerClass),
                                                     QString::fromLatin1(row.titleKey), QString::fromLatin1(row.icon),
                                                     row.flags, row.roles, m_bundle);
            if (family == ProductFamily::QUORRA && i == 3)
                ServiceGantrelApp::registerNotifiable(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, page);
            if (family == ProductFamily::BRENNA && i == 7)
                m_breTSCalibrationPage = page;
            list.append(page);
        }
    }
}

BasicMainController::PageList BasicMainController::getPages(std::optional<AuthRoles> role,
                                                            std::optional<ProductFamily> family) const
{
    if (!role || !family)
        return {};
    const auto it = m_pages.constFind(*family);
    if (it == m_pages.constEnd())
        return {};
    PageList visible;
    for (const auto& page : *it)
        if (page->roles().contains(*role))
            visible.append(page);
    return visible;
}

void BasicMainController::reload()
{
    m_bundle = ServiceGantrelApp::getCoreBundle();
    createPages();
}

void BasicMainController::openBreTSCalibrationPage()
{
    if (!m_breTSCalibrationPage)
        return;
    if (auto main = ServiceGantrelApp::getMainController())
        main->loadPage(m_breTSCalibrationPage);
}

} // namespace gantrel::basic
