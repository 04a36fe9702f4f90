#include "basic/controllers/brenna/TSCalibrationController.h"

#include "basic/controllers/GuidePane.h"

#include "arvion/torvel/Torvel.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/controllers/brenna/BreWindows.h"
#include "core/controllers/brenna/BreMainDuties.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_TSCalibrationGuide_de.h"
#include "assets/views/ui_TSCalibrationGuide_en.h"
#include "assets/views/ui_TSCalibrationView.h"

#include <QLabel>
#include <QMetaObject>

namespace gantrel::basic::controllers {

void TSCalibrationController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<TSCalibrationController>();
    });
}

void TSCalibrationController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &core::ViewLoader::formView<Ui::TSCalibrationView>);
    if (!loader.hasView(GUIDE_EN))
        loader.registerView(GUIDE_EN, &core::ViewLoader::formView<Ui::TSCalibrationGuideEn>);
    if (!loader.hasView(GUIDE_DE))
        loader.registerView(GUIDE_DE, &core::ViewLoader::formView<Ui::TSCalibrationGuideDe>);
}

TSCalibrationController::TSCalibrationController()
    : m_opener([] {
        if (auto main = core::ServiceGantrelApp::getMainController())
            if (auto* brenna = main->duty<core::controllers::BreMainDuties>())
                brenna->openCalibrationProcess();
    })
    , m_updaterOpener([] { core::controllers::BreWindows::onlineFWUpdater(nullptr, {}); })
{
}

void TSCalibrationController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_startCalibrationBtn = root->findChild<QPushButton*>(QStringLiteral("startCalibrationBtn"));
    m_updateBtn = root->findChild<QPushButton*>(QStringLiteral("updateBtn"));
    m_updateBox = root->findChild<QWidget*>(QStringLiteral("updateBox"));
    m_updateNeededHint = root->findChild<QLabel*>(QStringLiteral("updateNeededHint"));
    m_manuelGrid = root->findChild<QGridLayout*>(QStringLiteral("manuelGrid"));
    if (!m_startCalibrationBtn || !m_updateBtn || !m_updateBox || !m_updateNeededHint || !m_manuelGrid)
        throw std::runtime_error("TSCalibrationView lacks its controls");
    connect(m_startCalibrationBtn, &QPushButton::clicked, this, [this] { openCalibrationController(); });
    connect(m_updateBtn, &QPushButton::clicked, this, [this] { promptUpdateFirmware(); });
    // Nothing is offered before the unit's status is known.
    m_startCalibrationBtn->setEnabled(false);
    m_updateBox->hide();
    m_updateNeededHint->hide();
}

TSCalibrationController::~TSCalibrationController()
{
    stopObserving(); // no delivery reaches the page once its members start to go
}

void TSCalibrationController::onLoad()
{
    if (m_torvel)
        observe(m_torvel->getStatus(), [this] {
            QMetaObject::invokeMethod(
                this, [this] { updateButtons(); }, Qt::QueuedConnection);
        });
}

void TSCalibrationController::onLayOut()
{
    if (!m_shadowed) {
        m_shadowed = true;
        core::helpers::Utilities::dropShadow({m_startCalibrationBtn.data(), m_updateBtn.data()});
    }
    loadTorqueSensorCalibrationManuel();
    updateButtons();
}

void TSCalibrationController::updateButtons()
{
    if (!m_startCalibrationBtn)
        return;
    const bool connected = m_torvel && m_torvel->getStatus().isBrainUSBConnected();
    const bool recent = m_torvel && m_torvel->getStatus().getFirmwareVersion() > kFirstOldFirmware;
    m_startCalibrationBtn->setEnabled(connected && recent);
    m_updateBox->setVisible(connected && !recent);
    m_updateNeededHint->setVisible(connected && !recent);
    // Their row takes no room while both are hidden.
    if (QWidget* row = m_updateNeededHint->parentWidget(); row && row != viewRoot())
        row->setVisible(connected && !recent);
}

void TSCalibrationController::openCalibrationController()
{
    if (m_opener)
        m_opener();
}

void TSCalibrationController::promptUpdateFirmware()
{
    if (m_updaterOpener)
        m_updaterOpener();
}

void TSCalibrationController::onRelabel()
{
    if (m_guide)
        loadTorqueSensorCalibrationManuel();
}

void TSCalibrationController::loadTorqueSensorCalibrationManuel()
{
    core::ViewLoader* loader = m_viewLoader ? m_viewLoader : core::ServiceGantrelApp::getLoader();
    try {
        if (loader == nullptr)
            throw std::runtime_error("no view loader");
        registerViews(*loader);
        if (m_manuelGrid)
            GuidePane::show(*loader, GUIDE_EN, GUIDE_DE, getBundle(), *m_manuelGrid, m_guide);
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading the calibration guide: ")
                                                + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace gantrel::basic::controllers
