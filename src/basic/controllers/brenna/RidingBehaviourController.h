#pragma once
// The Brenna customizer page: the unit's three support modes on sliders and preset buttons, wired
// to its two charts and its library of stored profiles, and the write of a profile (or the
// built-in default) to the Torvel with a re-read. Prepared once on its first display; its two
// Torvel subscriptions stay while the page is hidden. Observers on module threads only post to
// the page's task queue; waits (the system information, the delayed re-read) run on workers
// the page owns. Dialogs are overlays of the page, so they show only with it.
#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/PresetMatching.h"
#include "basic/controllers/brenna/ProfileLibraryPane.h"
#include "basic/controllers/brenna/RidingBehaviourCharts.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "utility/WorkerThread.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QWidget;

namespace gantrel::core::helpers {
class CustomFileChooser;
}

namespace gantrel::basic::controllers {

class RidingBehaviourController : public core::controllers::BaseController,
                                  public core::controllers::BrennaDeviceRefs,
                                  private ProfileLibraryPane::Host
{
    Q_OBJECT
public:
    using Profile = core::helpers::riding_behaviour::CustomizationProfile;
    using MODE = core::helpers::riding_behaviour::SupportSetting::MODE;
    using Quantity = PresetMatching::Quantity;

    static inline const QString VIEW = QStringLiteral("basic/assets/views/RidingBehaviourView");
    static inline const QString HELP_VIEW_PREFIX = QStringLiteral("basic/assets/views/customizer_help_");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::RidingBehaviourController");
    static inline const QString HELP_PATH = QStringLiteral("/support/help-center/gantrel-software/use-customizer/");
    // The lowest unit software this page reads and writes.
    static constexpr double kMinSoftwareVersion = 2.0;
    // Both the max power and the support factor at which a write asks first.
    static constexpr std::int32_t kAlertPower = 250;

    struct Timings
    {
        std::chrono::milliseconds waitingPane{5000};  // read and write busy overlay
        std::chrono::milliseconds reReadDelay{200};   // write, then the re-read
        std::chrono::milliseconds writeConfirm{5000}; // a write without answer by then is reported
    };
    static void setDefaultTimings(Timings timings);
    static Timings defaultTimings();

    static void registerPage();
    static QWidget* buildView();
    static QWidget* buildHelpView(const QString& language);

    RidingBehaviourController();
    ~RidingBehaviourController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // Header and dialog handlers (UI thread).
    void btnReadClick();
    void btnWriteClick();
    void btnWriteDefaultsClick();
    void openVelkoWebsite();

    // Unit read and write.
    void applySettingsToTorvel(const Profile& profile);
    void showTorvelSettings();
    void showInitialTorvelSettings();
    void handleConnectionStatus();
    void showWaitingPane(std::chrono::milliseconds timeout);
    // Runs the action after the delay on a worker of the page (it must not touch controls).
    void runLater(std::function<void()> action, std::chrono::milliseconds delay);

    // Sliders and presets.
    void setSliders();
    // After a change of the working values or of the selection: presets and save button.
    void manipulationConsequences();
    void checkPresets();

    static double calculateMotorPowerFromTorque(double torque);
    // The help centre's address for a bundle language ("de" keeps German, anything else "en").
    static QString helpAddress(const QString& bundleLanguage);
    static QString siteAddress();

    // --- test access -------------------------------------------------------------------------
    template <class T>
    T* control(const char* name) const
    {
        return m_viewRoot ? m_viewRoot->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    Profile& loadedProfile() { return *m_loadedProfile; }
    DoubleSlider* slider(MODE mode, Quantity quantity) const;
    QRadioButton* presetButton(Quantity quantity, int preset) const;
    RidingBehaviourCharts& charts() { return m_charts; }
    ProfileLibraryPane& profileLibrary() { return m_library; }
    core::helpers::ui::MaterialDialog* notConnectedDialog() const { return m_torvelNotConnectedDialog; }
    core::helpers::ui::MaterialDialog* notCompatibleDialog() const { return m_torvelNotCompatibleDialog; }
    const Timings& timings() const { return m_timings; }

protected:
    // File choices (none: cancelled) and the browser; tests replace them.
    std::optional<QString> chooseExportFile(const QString& suggestedName) override;
    std::optional<QString> chooseImportFile() override;
    QString unitSerialNumber() const override;
    virtual void openAddress(const QString& address) { open_url(address); }
    // A new language: the tab titles and the help in it.
    void onRelabel() override;

private:
    QWidget* stack() const;
    QWidget* dialogHost() const;
    static std::size_t index(MODE mode) { return static_cast<std::size_t>(mode); }
    // Moves content out of the page's stack into a dialog over the page body (none when the
    // view lacks either).
    core::helpers::ui::MaterialDialog* pageDialog(QWidget* content);

    // The profile library's questions to the page.
    Profile& workingProfile() override { return *m_loadedProfile; }
    void loadProfile(const Profile& profile) override;
    void profileStateChanged() override { manipulationConsequences(); }
    QWidget* popUpParent() const override { return stack(); }
    // The title and XML filter both file choices share.
    void prepareXmlChooser(core::helpers::CustomFileChooser& chooser) const;

    void prepareView();
    void loadInitialProfile();
    void prepareTooltips();
    void createBinders();
    void bindPresets();
    void prepareTRVNotConnectedDialog();
    void prepareTRVNotCompatibleDialog();
    void loadHelpContent();
    void setTabTexts();
    void sliderChanged(MODE mode, Quantity quantity);
    void applyPreset(Quantity quantity);
    void takeOverUnitValues(bool ask);
    void takeUnitProfile(Profile unitProfile);
    void statusChanged();
    void ridingBehaviourAnswered();
    void writeNotConfirmed(std::uint64_t write);
    void showError(const QString& key, const QString& fallback, const QString& detail) override;
    QString text(const char* key, const char* fallback) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const Timings m_timings;
    UiTaskQueue m_tasks{this};
    bool m_prepared = false;

    std::unique_ptr<Profile> m_loadedProfile;

    std::array<std::array<QPointer<DoubleSlider>, 3>, 3> m_sliders{}; // [mode][quantity]
    std::array<QPointer<QButtonGroup>, 3> m_presetGroups{};
    std::array<std::array<QPointer<QRadioButton>, 3>, 3> m_presetButtons{}; // [quantity][preset]

    RidingBehaviourCharts m_charts{*this, [this](MODE mode, Quantity quantity) { return slider(mode, quantity); }};
    ProfileLibraryPane m_library{*this, *this};

    QPointer<core::helpers::ui::MaterialDialog> m_torvelNotConnectedDialog;
    QPointer<core::helpers::ui::MaterialDialog> m_torvelNotCompatibleDialog;

    // Writes waiting for an answer of the unit (UI thread).
    std::uint64_t m_writes = 0;
    std::uint64_t m_answeredUpTo = 0;

    // Starts a worker of the page; finished ones are joined and dropped first.
    void startWorker(std::string name, std::function<void(std::stop_token)> body);
    struct Worker
    {
        std::shared_ptr<std::atomic<bool>> done;
        utility::WorkerThread thread;
    };
    std::mutex m_workersMutex;
    std::vector<Worker> m_workers;
};

} // namespace gantrel::basic::controllers
