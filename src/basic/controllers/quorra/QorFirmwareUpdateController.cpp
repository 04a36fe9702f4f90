#include "basic/controllers/quorra/QorFirmwareUpdateController.h"
#include "core/controllers/quorra/QorWindows.h"

#include "basic/controllers/GuidePane.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorFWUpdateGuide_de.h"
#include "assets/views/ui_QorFWUpdateGuide_en.h"
#include "assets/views/ui_QorFirmwareUpdateView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace gantrel::basic::controllers {

void QorFirmwareUpdateController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<QorFirmwareUpdateController>();
    });
}

void QorFirmwareUpdateController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &core::ViewLoader::formView<Ui::QorFirmwareUpdatePageView>);
    if (!loader.hasView(GUIDE_EN))
        loader.registerView(GUIDE_EN, &core::ViewLoader::formView<Ui::QorFWUpdateGuideEn>);
    if (!loader.hasView(GUIDE_DE))
        loader.registerView(GUIDE_DE, &core::ViewLoader::formView<Ui::QorFWUpdateGuideDe>);
}

QorFirmwareUpdateController::QorFirmwareUpdateController()
    : m_openSingle([] { core::controllers::QorWindows::qorFWUpdater(); })
    , m_openBundle([] { core::controllers::QorWindows::qorFWBundleUpdater(nullptr); })
{
}

void QorFirmwareUpdateController::setOpeners(std::function<void()> single, std::function<void()> bundle)
{
    m_openSingle = std::move(single);
    m_openBundle = std::move(bundle);
}

void QorFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_qorupdateBtn = root->findChild<QPushButton*>(QStringLiteral("qorupdateBtn"));
    m_qorBundleupdateBtn = root->findChild<QPushButton*>(QStringLiteral("qorBundleupdateBtn"));
    m_mainGrid = root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
    if (!m_qorupdateBtn || !m_qorBundleupdateBtn || !m_mainGrid)
        throw std::runtime_error("QorFirmwareUpdateView lacks its controls");
    connect(m_qorupdateBtn, &QPushButton::clicked, this, [this] { promptQorUpdateFirmware(); });
    connect(m_qorBundleupdateBtn, &QPushButton::clicked, this, [this] { promptQorBundleUpdateFirmware(); });
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("glimraHubPicture")))
        picture->setPixmap(GuidePane::connectionPicture(
            QStringLiteral("glimra_hub_connect"),
            core::helpers::Utilities::getLocalizedString(QStringLiteral("qor_fw_update.picture.glimra_hub"),
                                                         QStringLiteral("Glimra Hub"))));
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("harthHubPicture")))
        picture->setPixmap(GuidePane::connectionPicture(
            QStringLiteral("hrt_hub_connect"),
            core::helpers::Utilities::getLocalizedString(QStringLiteral("qor_fw_update.picture.harth_hub"),
                                                         QStringLiteral("Harth Hub"))));
}

void QorFirmwareUpdateController::prepareView()
{
    const auto r = role();
    if (r != core::auth::AuthRoles::VELKO_SUPERUSER && r != core::auth::AuthRoles::VELKO_PRODUCTION && m_qorupdateBtn) {
        // Removed for good: the bar keeps only the bundle update.
        m_qorupdateBtn->hide();
        m_qorupdateBtn->deleteLater();
        m_qorupdateBtn = nullptr;
    }
    loadSoftwareGuideContent();
}

void QorFirmwareUpdateController::onRelabel()
{
    if (m_guide)
        loadSoftwareGuideContent();
}

void QorFirmwareUpdateController::loadSoftwareGuideContent()
{
    core::ViewLoader* loader = m_viewLoader ? m_viewLoader : core::ServiceGantrelApp::getLoader();
    try {
        if (loader == nullptr)
            throw std::runtime_error("no view loader");
        registerViews(*loader);
        if (m_mainGrid)
            GuidePane::show(*loader, GUIDE_EN, GUIDE_DE, getBundle(), *m_mainGrid, m_guide);
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading the update guide: ")
                                                + QString::fromLocal8Bit(e.what()));
    }
}

void QorFirmwareUpdateController::promptQorUpdateFirmware()
{
    if (m_openSingle)
        m_openSingle();
}

void QorFirmwareUpdateController::promptQorBundleUpdateFirmware()
{
    if (m_openBundle)
        m_openBundle();
}

} // namespace gantrel::basic::controllers
