#pragma once
// The Quorra torque-sensor calibration page: a step-by-step calibration guide in the user's
// language beside pictures of the bike's USB connection points, and in the app bar START, which
// opens the calibration window while the bike allows a calibration: a connected Quorra system,
// and for the BASIC and DEALER roles a motor whose last flash status lies outside the firmware
// range that needs the flash fix.
//
// Threads: change notices of the Quorra system and the motor's flash statuses arrive on worker
// and bus threads and only post updateButtons to the UI thread; everything else runs there.
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace gantrel::quorra::motor {
class MotorFlashStatus;
}

namespace gantrel::basic::controllers {

class QorTSCalibrationController : public core::controllers::BaseController, public core::controllers::QuorraDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorTSCalibrationController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorTSCalibrationView");
    static inline const QString GUIDE_EN = QStringLiteral("basic/assets/views/QorTSCalibrationGuide_en");
    static inline const QString GUIDE_DE = QStringLiteral("basic/assets/views/QorTSCalibrationGuide_de");

    // Registers the page's controller class; its views go to the loader in use on first use.
    static void registerPage();
    static void registerViews(core::ViewLoader& loader);

    // The start rule: a connected system, and for BASIC and DEALER a known flash status whose
    // motor firmware lies outside "1.6" to "1.8".
    static bool calibrationAllowed(bool systemConnected, core::auth::AuthRoles role,
                                   const std::optional<quorra::motor::MotorFlashStatus>& flashStatus);

    QorTSCalibrationController();
    ~QorTSCalibrationController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // START: asks the main controller to open the calibration window.
    void openCalibrationController();
    void startCalibrationProcess() {}
    void updateButtons();
    void loadTorqueSensorCalibrationManuel();

    QWidget* guide() const { return m_guide; }
    QPushButton* startButton() const { return m_startCalibrationBtn; }

    // Tests: replaces the opener of the calibration window.
    void setOpener(std::function<void()> opener) { m_opener = std::move(opener); }

protected:
    // A new language: the guide is loaded again in it.
    void onRelabel() override;

private:
    QPointer<QPushButton> m_startCalibrationBtn;
    QPointer<QGridLayout> m_mainGrid;
    QPointer<QWidget> m_guide;
    std::function<void()> m_opener;
    bool m_shadowed = false;
};

} // namespace gantrel::basic::controllers
