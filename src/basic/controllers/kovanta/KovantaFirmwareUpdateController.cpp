#include "basic/controllers/kovanta/KovantaFirmwareUpdateController.h"
#include "core/controllers/kovanta/KovantaWindows.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"

#include "assets/views/ui_KovantaFirmwareUpdateView.h"

#include <QGridLayout>
#include <QPushButton>

#include <stdexcept>

namespace gantrel::basic::controllers {

void KovantaFirmwareUpdateController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<KovantaFirmwareUpdateController>();
    });
}

void KovantaFirmwareUpdateController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &core::ViewLoader::formView<Ui::KovantaFirmwareUpdateView>);
}

KovantaFirmwareUpdateController::KovantaFirmwareUpdateController()
    : m_open([] { core::controllers::KovantaWindows::kovantaFWUpdater(); })
{
}

void KovantaFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_updateBtn = root->findChild<QPushButton*>(QStringLiteral("kv1UpdateBtn"));
    m_bundleUpdateBtn = root->findChild<QPushButton*>(QStringLiteral("kv1BundleUpdateBtn"));
    m_mainGrid = root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
    if (!m_updateBtn || !m_bundleUpdateBtn || !m_mainGrid)
        throw std::runtime_error("KovantaFirmwareUpdateView lacks its controls");
    connect(m_updateBtn, &QPushButton::clicked, this, [this] { promptKovantaUpdateFirmware(); });
    // Disabled in the view and never enabled: the bundle update is not offered yet.
    connect(m_bundleUpdateBtn, &QPushButton::clicked, this, [this] { promptKovantaBundleUpdateFirmware(); });
}

void KovantaFirmwareUpdateController::promptKovantaUpdateFirmware()
{
    if (m_open)
        m_open();
}

} // namespace gantrel::basic::controllers
