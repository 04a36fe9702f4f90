#include "basic/controllers/quorra/QorTSCalibrationController.h"

#include "basic/controllers/GuidePane.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/controllers/quorra/QorMainDuties.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "quorra/QorSystem.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/motor/MotorProperty.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorTSCalibrationGuide_de.h"
#include "assets/views/ui_QorTSCalibrationGuide_en.h"
#include "assets/views/ui_QorTSCalibrationView.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace gantrel::basic::controllers {

using core::auth::AuthRoles;
using quorra::motor::MotorFlashStatus;

void QorTSCalibrationController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<QorTSCalibrationController>();
    });
}

void QorTSCalibrationController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &core::ViewLoader::formView<Ui::QorTSCalibrationView>);
    if (!loader.hasView(GUIDE_EN))
        loader.registerView(GUIDE_EN, &core::ViewLoader::formView<Ui::QorTSCalibrationGuideEn>);
    if (!loader.hasView(GUIDE_DE))
        loader.registerView(GUIDE_DE, &core::ViewLoader::formView<Ui::QorTSCalibrationGuideDe>);
}

bool QorTSCalibrationController::calibrationAllowed(bool systemConnected, AuthRoles role,
                                                    const std::optional<MotorFlashStatus>& flashStatus)
{
    if (!systemConnected)
        return false;
    if (role != AuthRoles::BASIC && role != AuthRoles::DEALER)
        return true;
    if (!flashStatus)
        return false;
    const std::int64_t firmware = flashStatus->fwVersion();
    return firmware < MotorFlashStatus::FW_VERSION_1_6() || firmware > MotorFlashStatus::FW_VERSION_1_8();
}

QorTSCalibrationController::QorTSCalibrationController()
    : m_opener([] {
        if (auto main = core::ServiceGantrelApp::getMainController())
            if (auto* quorra = main->duty<core::controllers::QorMainDuties>())
                quorra->openQorCalibrationProcess();
    })
{
}

QorTSCalibrationController::~QorTSCalibrationController()
{
    stopObserving(); // no report of the system's threads reaches the page once its members start to go
    if (m_motor)
        m_motor->removeAllSubscribers(this);
}

void QorTSCalibrationController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_startCalibrationBtn = root->findChild<QPushButton*>(QStringLiteral("startCalibrationBtn"));
    m_mainGrid = root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
    if (!m_startCalibrationBtn || !m_mainGrid)
        throw std::runtime_error("QorTSCalibrationView lacks its controls");
    connect(m_startCalibrationBtn, &QPushButton::clicked, this, [this] { openCalibrationController(); });
    if (core::helpers::IconFont::isAvailable()) {
        // The play arrow in white, drawn from the icon font.
        QPixmap icon(40, 40);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setFont(core::helpers::IconFont::font(40));
        painter.setPen(Qt::white);
        QString glyph = core::helpers::IconFont::glyph(QStringLiteral("PLAY_ARROW"));
        if (glyph.isEmpty())
            glyph = QString(QChar(0xe037));
        painter.drawText(icon.rect(), Qt::AlignCenter, glyph);
        painter.end();
        m_startCalibrationBtn->setIcon(QIcon(icon));
    }
    m_startCalibrationBtn->setEnabled(false);
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("glimraHubPicture")))
        picture->setPixmap(
            GuidePane::connectionPicture(QStringLiteral("glimra_hub_connect"), QStringLiteral("Glimra Hub")));
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("harthHubPicture")))
        picture->setPixmap(GuidePane::connectionPicture(QStringLiteral("hrt_hub_connect"), QStringLiteral("Harth Hub")));
}

void QorTSCalibrationController::onLoad()
{
    if (m_qorSystem)
        observe(*m_qorSystem, [this] {
            QMetaObject::invokeMethod(
                this, [this] { updateButtons(); }, Qt::QueuedConnection);
        });
    // Stays for the life of the page's controller; updateButtons reads the motor's last status.
    if (m_motor)
        m_motor->registerSubscriber<MotorFlashStatus>(
            this, quorra::motor::MotorProperty::FLASH_STATUS(), [this](const MotorFlashStatus&) { updateButtons(); },
            this);
}

void QorTSCalibrationController::onLayOut()
{
    if (!m_shadowed) {
        m_shadowed = true;
        core::helpers::Utilities::dropShadow({m_startCalibrationBtn.data()});
    }
    loadTorqueSensorCalibrationManuel();
    updateButtons();
}

void QorTSCalibrationController::updateButtons()
{
    if (!m_startCalibrationBtn)
        return;
    const bool connected = m_qorSystem && m_qorSystem->isConnected();
    const auto status = m_motor ? m_motor->getMotorFlashStatus() : std::nullopt;
    m_startCalibrationBtn->setEnabled(calibrationAllowed(connected, role(), status));
}

void QorTSCalibrationController::openCalibrationController()
{
    if (m_opener)
        m_opener();
}

void QorTSCalibrationController::onRelabel()
{
    if (m_guide)
        loadTorqueSensorCalibrationManuel();
}

void QorTSCalibrationController::loadTorqueSensorCalibrationManuel()
{
    core::ViewLoader* loader = m_viewLoader ? m_viewLoader : core::ServiceGantrelApp::getLoader();
    try {
        if (loader == nullptr)
            throw std::runtime_error("no view loader");
        registerViews(*loader);
        if (m_mainGrid)
            GuidePane::show(*loader, GUIDE_EN, GUIDE_DE, getBundle(), *m_mainGrid, m_guide);
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading the calibration guide: ")
                                                + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace gantrel::basic::controllers
