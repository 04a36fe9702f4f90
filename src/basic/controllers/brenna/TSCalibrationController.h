#pragma once
// The Brenna torque-sensor calibration page: the calibration guide in the user's language and
// START CALIBRATION, which opens the calibration window, enabled only for a connected Torvel
// whose firmware is newer than 2.22; a connected unit with older firmware shows a hint and
// UPDATE NOW instead.
//
// Threads: the Torvel's status notices arrive on device threads and only post updateButtons to
// the UI thread; everything else runs there.
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace gantrel::basic::controllers {

class TSCalibrationController : public core::controllers::BaseController, public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::TSCalibrationController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/TSCalibrationView");
    static inline const QString GUIDE_EN = QStringLiteral("basic/assets/views/TSCalibrationGuide_en");
    static inline const QString GUIDE_DE = QStringLiteral("basic/assets/views/TSCalibrationGuide_de");
    // The unit calibrates itself from the firmware after this one on.
    static constexpr double kFirstOldFirmware = 2.22;

    // Registers the page's controller class; its views go to the loader in use on first use.
    static void registerPage();
    static void registerViews(core::ViewLoader& loader);

    TSCalibrationController();
    ~TSCalibrationController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // START CALIBRATION: the main controller opens the calibration window.
    void openCalibrationController();
    // UPDATE NOW: the online firmware updater, without follow-up actions.
    void promptUpdateFirmware();
    void updateButtons();
    void loadTorqueSensorCalibrationManuel();

    QWidget* guide() const { return m_guide; }
    QPushButton* startButton() const { return m_startCalibrationBtn; }
    QWidget* updateBox() const { return m_updateBox; }
    QLabel* updateNeededHint() const { return m_updateNeededHint; }

    // Tests: replace the openers of the calibration window and of the firmware updater.
    void setOpener(std::function<void()> opener) { m_opener = std::move(opener); }
    void setUpdaterOpener(std::function<void()> opener) { m_updaterOpener = std::move(opener); }

protected:
    // A new language: the guide is loaded again in it.
    void onRelabel() override;

private:
    QPointer<QPushButton> m_startCalibrationBtn;
    QPointer<QPushButton> m_updateBtn;
    QPointer<QWidget> m_updateBox;
    QPointer<QLabel> m_updateNeededHint;
    QPointer<QGridLayout> m_manuelGrid;
    QPointer<QWidget> m_guide;
    std::function<void()> m_opener;
    std::function<void()> m_updaterOpener;
    bool m_shadowed = false;
};

} // namespace gantrel::basic::controllers
