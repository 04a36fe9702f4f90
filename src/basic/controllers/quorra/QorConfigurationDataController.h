#pragma once
// The Quorra configuration page: the motor's and the display's configuration in fields laid out
// by the user's role, read whenever a module connects and shown on the UI thread, plus the three
// support modes in sliders over the page's working profile. Reads run on the shared pool; module
// subscribers only store the state and post view work to the page.
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/helpers/quorra/QorGearRatio.h"
#include "basic/controllers/quorra/QorConfigurationParameterSets.h"
#include "basic/controllers/quorra/QorConfigurationWriteSequence.h"
#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"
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

namespace gantrel::core::helpers::ui {
class MaterialDialog;
}
namespace gantrel::basic::controllers {
class QorConfigurationFieldReactions;
class QorConfigurationForm;
} // namespace gantrel::basic::controllers

namespace gantrel::basic::controllers {

class QorConfigurationDataController : public core::controllers::BaseController, public core::controllers::QuorraDeviceRefs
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
    // Reads started by the two above whose result or failure has not reached the view yet.
    int readsPending() const { return m_readsPending; }
    void updateMotorParameters(const Reader& reader);
    void updateRemoteParameters(const Reader& reader);
    void resetMotorView();
    void resetRemoteView();
    // Shows the working profile in the nine sliders and their labels.
    void setMotorPowerSliders();
    // Whether the sliders stand for values the motor did not give (its read failed or lacked
    // support values): the section then says so until values are read, chosen or imported.
    // With noMotor the notice says that no motor answers.
    void setSupportValuesUnknown(bool unknown, bool noMotor = false);
    // The working profile and the sliders at the factory default, with the no-motor notice.
    void showFactoryDefaultWithoutMotor();
    bool supportValuesUnknown() const { return m_supportValuesUnknown; }

    // The read lists; the motor's gated groups follow its firmware version.
    Reader generateMotorParametersToRead() const;
    Reader generateDisplayParametersToRead() const;

    // Input checks before a write or an export. Complaints, one line each, are collected in
    // validationString(). The fields are read and marked on the UI thread: a call from another
    // thread waits there for the answer (so the UI thread must not be waiting for that caller).
    bool validate(bool forExport);
    bool validateControlConfig();
    const QString& validationString() const { return m_validationString; }
    // The gear-ratio set of the gearing fields; none when they make no usable set (UI thread).
    std::optional<core::helpers::QorGearRatio> calculateGearRatios() const;
    // Import button: a chosen XML file goes through loadConfigurationFile.
    void loadConfigurationFileClick();
    // Which file to import: the open dialog's choice, none when cancelled.
    virtual std::optional<QString> chooseImportFile();
    // Checks the file whole, then fills the view from it; false (and console lines) when the
    // file cannot be imported, the view then unchanged.
    bool loadConfigurationFile(const QString& path);
    // Selects the first preset whose values equal the working profile's, or clears the choice.
    void manipulationConsequences();
    // A slider of the support modes moved to `value` (rounded half up to a whole number).
    void sliderMoved(int index, double value);
    // Replaces the stored-profile list by the profiles now saved on this computer.
    void reloadStoredProfiles();
    // The remote-control compatibility check and the control-type dialog's buttons.
    void btnPivraControlCheckClick();
    void btn_pivraControlSetAndCloseClick();
    void btn_pivraControlCloseClick();
    quorra::display::Display::ControlType detectedControlType() const;

    // Subscribers (any thread).
    void updateMotorState(quorra::ModuleState state);
    void updateDisplayState(quorra::ModuleState state);
    void updateDisplayHeartBeat(const quorra::HeartBeat& heartBeat);

    // SET VALUES: the fields are taken now, on the UI thread; the write with read-back, the
    // display restart and the change report run in the write sequence.
    // The end of a SET VALUES run: an error pop-up with the run's errors, or the console's
    // success line when a module took new values (UI thread).
    void showWriteOutcome(const QStringList& errors, bool written);
    void btnWriteClick();
    // SET TIME: the battery's clock gets this computer's time (fire and forget).
    void btnSetTimeClick();
    // Export button and the two buttons of the extra-parameter dialog.
    void exportConfigurationFileClick();
    void dialog_extra_config_input_accept();
    void dialog_extra_config_input_skip();
    void saveConfigFile(int updateSource, const std::optional<QString>& bikeName,
                        const std::optional<QString>& oemFieldName1, const std::optional<QString>& oemFieldValue1,
                        const std::optional<QString>& oemFieldName2, const std::optional<QString>& oemFieldValue2,
                        bool keySerialNumber, std::optional<int> productionFacility,
                        const std::optional<QString>& iotMinVersion);
    // The write sets of the fields as they stand (UI thread); the file export passes true.
    quorra::parameters::Parameters generateMotorParametersToWrite(bool allParameters) const;
    quorra::parameters::Parameters generateDisplayParametersToWrite(bool allParameters) const;
    QorConfigurationParameterSets::Inputs configurationInputs() const;
    QorConfigurationWriteSequence& writeSequence();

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
    // Where the export goes: the save dialog's choice (offering `defaultName`), none when
    // cancelled.
    virtual std::optional<QString> chooseExportFile(const QString& defaultName);
    // The display's state and module type, as the control-check button needs them.
    virtual quorra::ModuleState displayModuleState() const;

private:
    friend class QorConfigurationReading;
    friend class QorConfigurationSupportModes;
    friend class QorConfigurationWriting;
    bool m_supportValuesUnknown = false;
    void prepareView();
    void wrapHeaderButtons();
    void setLayoutBasedOnRole();
    void prepareDialogs();
    void fillCombos();
    void lightInstalledChanged(bool on);
    void overrunChanged(bool on);
    QString speedText(double kmh) const;

    QLineEdit* field(const char* name) const;
    QCheckBox* toggle(const char* name) const;
    // SET VALUES is offered only while the motor runs its application.
    void showMotorPresent(bool present);

    bool m_prepared = false;
    int m_readsPending = 0; // UI thread
    QString m_validationString;
    std::unique_ptr<QorConfigurationForm> m_form;
    QPointer<QorConfigurationFieldReactions> m_reactions;
    // Installs the field rules and the field reactions on the prepared view.
    void installChecksAndReactions();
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

    std::vector<Profile> m_defaultProfiles;
    std::vector<Profile> m_storedProfiles;
    QList<QSlider*> m_sliders;
    QList<QLabel*> m_sliderLabels;
    // Made on first use, on the UI thread; joined before the page's members go.
    std::unique_ptr<QorConfigurationWriteSequence> m_writeSequence;
};

} // namespace gantrel::basic::controllers
