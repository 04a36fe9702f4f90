#pragma once
// The Brenna customizer page: the unit's three support modes on sliders, preset buttons and two
// charts, the user's stored profiles, their XML exchange, and the write of a profile (or the
// built-in default) to the Torvel with a re-read. Prepared once on its first display; its two
// Torvel subscriptions stay while the page is hidden. Observers on module threads only post to
// the page's task queue; waits (the system information, the delayed re-read) run on workers
// the page owns. Dialogs are overlays of the page, so they show only with it.
#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/PresetMatching.h"
#include "basic/controllers/brenna/RampUpTable.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "utility/WorkerThread.h"

#include <QButtonGroup>
#include <QChartView>
#include <QRadioButton>
#include <QPointer>
#include <QPointF>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QCheckBox;
class QChart;

class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QWidget;

namespace gantrel::basic::controllers {

class RidingBehaviourController : public core::controllers::BaseController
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
    // Profile bar.
    void newProfile();
    void editProfileName();
    void saveProfile();
    void deleteProfile();
    void cancelEdit();
    void saveProfileFromView();
    // Exchange dialog.
    void exportProfiles();
    void importProfiles();
    void exportXMLProfiles();
    void importSelectedProfiles();
    void cancelImportExport();

    // Unit read and write.
    void applySettingsToTorvel(const Profile& profile);
    void showTorvelSettings();
    void showInitialTorvelSettings();
    void handleConnectionStatus();
    void showWaitingPane(std::chrono::milliseconds timeout);
    // Runs the action after the delay on a worker of the page (it must not touch controls).
    void runLater(std::function<void()> action, std::chrono::milliseconds delay);

    // Sliders, presets, charts.
    void setSilders();
    void manipulationConsequences();
    void checkPresets();
    void switchChartsTab(int index);
    // Rebuilds one mode's ramp-up curve from its two sliders.
    void generateAndBindQuadricSeries(MODE mode);
    // The chart handles' mouse handlers, with the pointer in axis values.
    void dragSupportCorner(MODE mode, QPointF value);
    void dragRampUpEnd(MODE mode, QPointF value);
    void releaseRampUpEnd(MODE mode);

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
    // The stored profile of a combo entry.
    Profile* comboProfile(int index) const;
    int comboCount() const { return static_cast<int>(m_comboProfiles.size()); }
    Profile* selectedProfile() const;
    const RampUpTable& rampUpTable() const { return m_rampUp; }
    QLineSeries* rampUpSeries(MODE mode) const { return m_rampUpSeries[index(mode)]; }
    QLineSeries* rampUpComplementSeries(MODE mode) const { return m_rampUpComplementSeries[index(mode)]; }
    QLineSeries* powerSeries(MODE mode) const { return m_powerSeries[index(mode)]; }
    QChartView* powerChartView() const { return m_powerChartView; }
    QChartView* rampUpChartView() const { return m_rampUpChartView; }
    core::helpers::ui::MaterialDialog* notConnectedDialog() const { return m_torvelNotConnectedDialog; }
    core::helpers::ui::MaterialDialog* notCompatibleDialog() const { return m_torvelNotCompatibleDialog; }
    core::helpers::ui::MaterialDialog* importExportDialog() const { return m_importExportDialog; }
    const std::vector<const Profile*>& profiles2Export() const { return m_profiles2Export; }
    const std::vector<const Profile*>& profiles2Import() const { return m_profiles2Import; }
    QList<QCheckBox*> exchangeCheckBoxes() const;
    const Timings& timings() const { return m_timings; }

protected:
    // File choices (none: cancelled) and the browser; tests replace them.
    virtual std::optional<QString> chooseExportFile(const QString& suggestedName);
    virtual std::optional<QString> chooseImportFile();
    virtual void openAddress(const QString& address) { open_url(address); }

private:
    QWidget* stack() const;
    QWidget* dialogHost() const;
    static std::size_t index(MODE mode) { return static_cast<std::size_t>(mode); }

    void prepareView();
    void loadInitialProfile();
    void drawCharts();
    void prepareTootips();
    void createBinders();
    void bindPresets();
    void prepareImportExportDialog();
    void prepareTRVNotConnectedDialog();
    void prepareTRVNotCompatibleDialog();
    void loadHelpContent();
    void loadSavedProfiles();
    void showNormalView();
    void showEditView();
    void selectionChanged(int index);
    void updateBarVisibility();
    void sliderChanged(MODE mode, Quantity quantity);
    void applyPreset(Quantity quantity);
    void takeOverUnitValues(bool ask);
    void takeUnitProfile(Profile unitProfile);
    void statusChanged();
    void ridingBehaviourAnswered();
    void writeNotConfirmed(std::uint64_t write);
    // Whether the selected stored profile's values differ from the working profile.
    bool selectedModified() const;
    void rememberStored(const Profile& profile);
    void insertComboProfile(int index, std::unique_ptr<Profile> profile);
    void showError(const QString& key, const QString& fallback, const QString& detail);
    QString text(const char* key, const char* fallback) const;
    void updateSupportLines(MODE mode);
    bool eventFilter(QObject* watched, QEvent* event) override;

    const Timings m_timings;
    UiTaskQueue m_tasks{this};
    bool m_prepared = false;

    std::unique_ptr<Profile> m_loadedProfile;
    std::vector<std::unique_ptr<Profile>> m_comboProfiles; // parallel to the combo's items
    // Per stored id: the value hash (fast path) and the values when last loaded or saved.
    std::map<QString, std::pair<std::int32_t, std::unique_ptr<Profile>>> m_customProfiles;
    bool m_newProfile = false;
    bool m_fillingCombo = false;

    std::array<std::array<QPointer<DoubleSlider>, 3>, 3> m_sliders{};  // [mode][quantity]
    std::array<QPointer<QButtonGroup>, 3> m_presetGroups{};
    std::array<std::array<QPointer<QRadioButton>, 3>, 3> m_presetButtons{}; // [quantity][preset]

    RampUpTable m_rampUp;
    std::array<QLineSeries*, 3> m_powerSeries{};
    std::array<QLineSeries*, 3> m_supportFactorSeries{};
    std::array<QLineSeries*, 3> m_rampUpSeries{};
    std::array<QLineSeries*, 3> m_rampUpComplementSeries{};
    std::array<QScatterSeries*, 3> m_supportHandles{};
    std::array<QScatterSeries*, 3> m_rampUpHandles{};
    std::array<QPointF, 3> m_rampUpEnds{};
    QPointer<QChartView> m_powerChartView;
    QPointer<QChartView> m_rampUpChartView;
    // The handle being dragged: chart (0 support, 1 ramp-up) and mode.
    std::optional<std::pair<int, MODE>> m_dragging;

    std::vector<const Profile*> m_profiles2Export;
    std::vector<const Profile*> m_profiles2Import;
    std::vector<std::unique_ptr<Profile>> m_importCandidates;

    QPointer<core::helpers::ui::MaterialDialog> m_importExportDialog;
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
