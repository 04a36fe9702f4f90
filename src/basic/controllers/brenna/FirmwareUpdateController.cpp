#include "basic/controllers/brenna/FirmwareUpdateController.h"
#include "core/controllers/brenna/BreWindows.h"

#include "basic/BasicMainController.h"
#include "basic/controllers/GuidePane.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "core/process/brenna/FWUpdate/FWUpdater.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_FWUpdateGuide_de.h"
#include "assets/views/ui_FWUpdateGuide_en.h"
#include "assets/views/ui_FirmwareUpdateView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace gantrel::basic::controllers {

using core::auth::AuthRoles;
using core::process::FWUpdate::FWUpdater;

namespace {

// Versions are kept as decimal numbers (2.22); compared in hundredths so that 2.22 read back
// from the unit equals the threshold.
int hundredths(double version)
{
    return static_cast<int>(version * 100.0 + (version < 0 ? -0.5 : 0.5));
}

} // namespace

FirmwareUpdateController::CalibrationFollowUp::CalibrationFollowUp(QString buttonText, QString hint,
                                                                   std::function<void()> runnable,
                                                                   std::shared_ptr<FWUpdater> updater)
    : Action(std::move(buttonText), std::move(hint), std::move(runnable)), m_updater(std::move(updater))
{
}

bool FirmwareUpdateController::CalibrationFollowUp::shouldRun() const
{
    const auto updater = m_updater ? m_updater : FWUpdater::getInstance();
    return offersCalibration(updater->getFromVersion(), updater->getToVersion());
}

bool FirmwareUpdateController::CalibrationFollowUp::offersCalibration(double fromVersion, double toVersion)
{
    return hundredths(toVersion) > 222 && hundredths(fromVersion) <= 222;
}

void FirmwareUpdateController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<FirmwareUpdateController>();
    });
}

void FirmwareUpdateController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &core::ViewLoader::formView<Ui::BreFirmwareUpdatePageView>);
    if (!loader.hasView(GUIDE_EN))
        loader.registerView(GUIDE_EN, &core::ViewLoader::formView<Ui::FWUpdateGuideEn>);
    if (!loader.hasView(GUIDE_DE))
        loader.registerView(GUIDE_DE, &core::ViewLoader::formView<Ui::FWUpdateGuideDe>);
}

FirmwareUpdateController::FirmwareUpdateController()
    : m_openUnitUpdate(
        [](ActionPtr followUp) { core::controllers::BreWindows::onlineFWUpdater(std::move(followUp), {}); })
    , m_openBatteryUpdate([] { core::controllers::BreWindows::batteryUpdater(); })
    , m_openUrl([](const QString& url) { open_url(url); })
    , m_openCalibration([] { BasicMainController::getInstance()->openCalibrationPage(); })
{
}

void FirmwareUpdateController::setOpeners(std::function<void(ActionPtr)> unitUpdate, std::function<void()> batteryUpdate)
{
    m_openUnitUpdate = std::move(unitUpdate);
    m_openBatteryUpdate = std::move(batteryUpdate);
}

void FirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_updateBtn = root->findChild<QPushButton*>(QStringLiteral("updateBtn"));
    m_batteryUpdateBtn = root->findChild<QPushButton*>(QStringLiteral("batteryUpdateBtn"));
    m_CANUpdateBtn = root->findChild<QPushButton*>(QStringLiteral("CANUpdateBtn"));
    m_guideGrid = root->findChild<QGridLayout*>(QStringLiteral("softwareUpdateGuideGrid"));
    if (!m_updateBtn || !m_batteryUpdateBtn || !m_CANUpdateBtn || !m_guideGrid)
        throw std::runtime_error("FirmwareUpdateView lacks its controls");
    connect(m_updateBtn, &QPushButton::clicked, this, [this] { promptUpdateFirmware(); });
    connect(m_batteryUpdateBtn, &QPushButton::clicked, this, [this] { promptBatteryUpdateFirmware(); });
    connect(m_CANUpdateBtn, &QPushButton::clicked, this, [this] { promptCANUpdateFirmware(); });
}

void FirmwareUpdateController::prepareView()
{
    const auto r = role();
    const bool battery = r == AuthRoles::DEALER || r == AuthRoles::OEM || r == AuthRoles::VELKO_SERVICE
                         || r == AuthRoles::VELKO_PRODUCTION || r == AuthRoles::VELKO_SUPERUSER;
    const bool can = r == AuthRoles::VELKO_SUPERUSER || r == AuthRoles::VELKO_PRODUCTION;
    m_batteryUpdateBtn->setVisible(battery);
    m_CANUpdateBtn->setVisible(can);
    loadSoftwareGuideContent();
}

QString FirmwareUpdateController::language() const
{
    return getBundle() && getBundle()->language() == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
}

void FirmwareUpdateController::onRelabel()
{
    if (m_guide)
        loadSoftwareGuideContent();
}

void FirmwareUpdateController::loadSoftwareGuideContent()
{
    core::ViewLoader* loader = m_viewLoader ? m_viewLoader : core::ServiceGantrelApp::getLoader();
    try {
        if (loader == nullptr)
            throw std::runtime_error("no view loader");
        registerViews(*loader);
        if (!m_guideGrid)
            return;
        GuidePane::show(*loader, GUIDE_EN, GUIDE_DE, getBundle(), *m_guideGrid, m_guide);
        // The guide's two links come back to this page.
        for (QLabel* label : m_guide->findChildren<QLabel*>()) {
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            connect(label, &QLabel::linkActivated, this, [this](const QString& link) { followLink(link); });
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading the update guide: ")
                                                + QString::fromLocal8Bit(e.what()));
    }
}

void FirmwareUpdateController::followLink(const QString& link)
{
    if (link == QLatin1String("openVideoLink"))
        openVideoLink();
    else if (link == QLatin1String("onLink"))
        onLink();
}

void FirmwareUpdateController::openVideoLink()
{
    m_openUrl(WEBSITE + language() + QStringLiteral("/support/help-center/brenna-firmware/updates/"));
}

void FirmwareUpdateController::onLink()
{
    m_openUrl(WEBSITE + language() + QStringLiteral("/support/downloads/"));
}

FirmwareUpdateController::ActionPtr FirmwareUpdateController::makeFollowUp() const
{
    const auto text = [this](const char* key) {
        return core::helpers::Utilities::getLocalizedString(getBundle(), QString::fromLatin1(key), QString(""));
    };
    return std::make_shared<CalibrationFollowUp>(
        text("firmware_update.go_calibrate"), text("firmware_update.go_calibrate_hint"), m_openCalibration, m_updater);
}

void FirmwareUpdateController::promptUpdateFirmware()
{
    if (m_openUnitUpdate)
        m_openUnitUpdate(makeFollowUp());
}

void FirmwareUpdateController::promptBatteryUpdateFirmware()
{
    if (m_openBatteryUpdate)
        m_openBatteryUpdate();
}

} // namespace gantrel::basic::controllers
