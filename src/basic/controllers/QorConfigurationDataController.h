#pragma once
// The Quorra configuration page: the motor's and the display's configuration in fields laid out
// by the user's role, read whenever a module connects and shown on the UI thread, plus the three
// support modes in sliders over the page's working profile. Reads run on the shared pool; module
// subscribers only store the state and post view work to the page.
#include "core/controllers/BaseController.h"
#include "core/helpers/riding_behaviour/QorCustomizationProfile.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/display/Display.h"
#include "quorra/parameters/Reader.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QHash>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace gantrel::core::helpers::ui { class MaterialDialog; }

namespace gantrel::basic::controllers {

class QorConfigurationDataController : public core::controllers::BaseController
{
    Q_OBJECT
public:
    using Latch = utility::RepeatableCountDownLatch<quorra::ModuleState>;
    using Profile = core::helpers::riding_behaviour::QorCustomizationProfile;
    using Reader = quorra::parameters::Reader;

    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorConfigurationDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorConfigurationDataController");

    // Class-wide: released by every heart-beat of an APP_CONNECTED display; a write waits on it
    // for the display to come back after a restart.
    static Latch& DISPLAY_APP_CONNECTIVITY_LOCK();

    static void registerPage();
    static QWidget* buildView();

    QorConfigurationDataController();
    ~QorConfigurationDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // Refresh button: motor read, then display read.
    void btnReadClick();
    void readMotorConfiguration();
    void readRemoteConfiguration();
    void updateMotorParameters(const Reader& reader);
    void updateRemoteParameters(const Reader& reader);
    void resetMotorView();
    void resetRemoteView();
    // Shows the working profile in the nine sliders and their labels.
    void setMotorPowerSliders();

    // The read lists; the motor's gated groups follow its firmware version.
    Reader generateMotorParametersToRead() const;
    Reader generateDisplayParametersToRead() const;

    // Subscribers (any thread).
    void updateMotorState(quorra::ModuleState state);
    void updateDisplayState(quorra::ModuleState state);
    void updateDisplayHeartBeat(const quorra::HeartBeat& heartBeat);

    // Test access.
    template <class T>
    T* control(const char* name) const
    {
        return m_viewRoot ? m_viewRoot->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    const Profile& powerProfile() const { return *m_powerProfile; }
    core::helpers::ui::MaterialDialog* kickOverrunDialog() const { return m_dialogkickOverrunPopup; }

    // Packed firmware versions from which the gated parameters exist.
    static constexpr std::uint64_t GEAR_SET_VERSION = 0x010780FF;
    static constexpr std::uint64_t LIGHT_DEFAULT_VERSION = 0x0200807E;
    static constexpr std::uint64_t GEAR_SENSOR_VERSION = 0x02000100;
    static constexpr std::uint64_t KICK_OVERRUN_VERSION = 0x02058001;
    static constexpr std::uint64_t DISPLAY_MAPPING_VERSION = 0x02000100;

protected:
    // The display's state and module type, as the control-check button needs them.
    virtual quorra::ModuleState displayModuleState() const;

private:
    void prepareView();
    void setLayoutBasedOnRole();
    void prepareDialogs();
    void fillCombos();
    void prepareRidingBehaviorView();
    void lightInstalledChanged(bool on);
    void overrunChanged(bool on);
    void sliderChanged(int index, int value);
    QString speedText(double kmh) const;

    QLineEdit* field(const char* name) const;
    QCheckBox* toggle(const char* name) const;

    bool m_prepared = false;
    std::unique_ptr<Profile> m_powerProfile;
    std::atomic<quorra::ModuleState> m_motorState{quorra::ModuleState::DISCONNECTED};
    std::atomic<quorra::ModuleState> m_displayState{quorra::ModuleState::DISCONNECTED};
    bool m_isControlTypeChangedDynamically = false;
    bool m_isKickOverrunChangedDynamically = false;
    bool m_isSliderChangedDynamically = false;

    QPointer<core::helpers::ui::MaterialDialog> m_validationDialog;
    QPointer<core::helpers::ui::MaterialDialog> m_controlTypeWarningDialog;
    QPointer<core::helpers::ui::MaterialDialog> m_pivraControlCheckResultDialog;
    QPointer<core::helpers::ui::MaterialDialog> m_dialogExtraConfigInput;
    QPointer<core::helpers::ui::MaterialDialog> m_dialogkickOverrunPopup;
    // Copies the chosen profile into the working profile when its values differ.
    void profileChosen(const Profile* chosen);

    std::vector<Profile> m_defaultProfiles;
    std::vector<Profile> m_storedProfiles;
    QList<QSlider*> m_sliders;
    QList<QLabel*> m_sliderLabels;
};

} // namespace gantrel::basic::controllers
