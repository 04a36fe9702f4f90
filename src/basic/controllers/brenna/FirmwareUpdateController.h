#pragma once
// The Brenna firmware update page: the step-by-step guide for updating the Torvel in the user's
// language (German, otherwise English) and, in its app bar, the openers of the unit update
// window (with the follow-up that offers the torque-sensor calibration after an update past
// 2.22) and, for the dealers' and the maker's roles, of the battery update window. The page
// talks to no device. UI thread only.
#include "core/controllers/BaseController.h"
#include "core/helpers/Action.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QGridLayout;
class QPushButton;
class QWidget;

namespace gantrel::core {
class ViewLoader;
}
namespace gantrel::core::process::FWUpdate {
class FWUpdater;
}

namespace gantrel::basic::controllers {

class FirmwareUpdateController : public core::controllers::BaseController
{
    Q_OBJECT
public:
    using ActionPtr = std::shared_ptr<core::helpers::Action>;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::FirmwareUpdateController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/FirmwareUpdateView");
    static inline const QString GUIDE_EN = QStringLiteral("basic/assets/views/FWUpdateGuide_en");
    static inline const QString GUIDE_DE = QStringLiteral("basic/assets/views/FWUpdateGuide_de");
    // The maker's public website; the guide's links add the language and a path.
    static inline const QString WEBSITE = QStringLiteral("https://www.velko.com/");

    // The follow-up of the unit update window: "GO TO CALIBRATION" after an update from 2.22 or
    // below to above 2.22, as the updater kept the two versions.
    class CalibrationFollowUp : public core::helpers::Action
    {
    public:
        CalibrationFollowUp(QString buttonText, QString hint, std::function<void()> runnable,
                            std::shared_ptr<core::process::FWUpdate::FWUpdater> updater);
        bool shouldRun() const override;
        static bool offersCalibration(double fromVersion, double toVersion);

    private:
        std::shared_ptr<core::process::FWUpdate::FWUpdater> m_updater;
    };

    // Registers the page's controller class; its views go to the loader in use on first use.
    static void registerPage();
    static void registerViews(core::ViewLoader& loader);

    FirmwareUpdateController();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override { prepareView(); }
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    // View handlers.
    void promptUpdateFirmware();
    void promptBatteryUpdateFirmware();
    void promptCANUpdateFirmware() {}
    // Guide links.
    void onLink();
    void openVideoLink();

    void prepareView();
    void loadSoftwareGuideContent();

    // The follow-up UPDATE NOW hands the unit update window, its texts from the page's bundle.
    ActionPtr makeFollowUp() const;
    // "de" or "en", by the page bundle's language.
    QString language() const;
    QWidget* guide() const { return m_guide; }

    // Replace the shell's openers, the browser and the updater the follow-up asks (tests).
    void setOpeners(std::function<void(ActionPtr)> unitUpdate, std::function<void()> batteryUpdate);
    void setUrlOpener(std::function<void(const QString&)> open) { m_openUrl = std::move(open); }
    void setUpdater(std::shared_ptr<core::process::FWUpdate::FWUpdater> updater) { m_updater = std::move(updater); }
    void setCalibrationOpener(std::function<void()> open) { m_openCalibration = std::move(open); }

protected:
    // A new language: the guide is loaded again in it.
    void onRelabel() override;

private:
    void followLink(const QString& link);

    QPointer<QPushButton> m_updateBtn, m_batteryUpdateBtn, m_CANUpdateBtn;
    QPointer<QGridLayout> m_guideGrid;
    QPointer<QWidget> m_guide;
    std::function<void(ActionPtr)> m_openUnitUpdate;
    std::function<void()> m_openBatteryUpdate;
    std::function<void(const QString&)> m_openUrl;
    std::function<void()> m_openCalibration;
    std::shared_ptr<core::process::FWUpdate::FWUpdater> m_updater;
};

} // namespace gantrel::basic::controllers
