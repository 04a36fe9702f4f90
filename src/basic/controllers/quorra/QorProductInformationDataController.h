#pragma once
// The Quorra overview (home) page: one tile per bus module with its connection icon, heart-beat
// identification and battery icons, the bike and program update state, and quick-access tiles
// to the other Quorra pages. Lives on the UI thread; module subscribers post one task per value
// to it, except the heart-beat latch releases, which happen on the delivering thread. The system
// report's collection runs on the shared pool behind the dialog's wait step; the page never waits.
#include "basic/controllers/quorra/QorSystemReportCollection.h"
#include "basic/controllers/quorra/QorSystemReportExport.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/Notifiable.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/QorSystem.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QLayout;
class QPushButton;
class QStackedWidget;

namespace gantrel::quorra {
class QuorraModule;
}
namespace gantrel::quorra::parameters {
class Parameters;
}
namespace gantrel::quorra::torquesensor {
class TSParametersMS;
}
namespace gantrel::quorra::motor {
class MotorRangeExtStatus;
}

namespace gantrel::basic::controllers {

class QorProductInformationDataController : public core::controllers::BaseController,
                                            public core::controllers::QuorraDeviceRefs,
                                            public core::Notifiable,
                                            public std::enable_shared_from_this<QorProductInformationDataController>
{
    Q_OBJECT
public:
    using Latch = utility::RepeatableCountDownLatch<quorra::ModuleState>;
    enum class Module { MOTOR, TORQUE_SENSOR, BATTERY, DISPLAY, IOT, GEAR_SENSOR, RANGE_EXTENDER };

    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorProductInformationDataView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorProductInformationDataController");
    static inline const QString BOOTLOADER_CONNECTED = QStringLiteral("#B6C6A5");
    static inline const QString APP_CONNECTED = QStringLiteral("#76b72a");
    static inline const QString DISCONNECTED = QStringLiteral("#d32f2f");
    // The report comment's length limit, as its prompt says.
    static constexpr int COMMENT_LIMIT = 300;

    // Class-wide: released by the heart-beat subscribers, awaited by the system report.
    static Latch& MOTOR_APP_CONNECTIVITY_LOCK();
    static Latch& DISPLAY_APP_CONNECTIVITY_LOCK();
    static Latch& BATTERY_APP_CONNECTIVITY_LOCK();
    static Latch& TS_APP_CONNECTIVITY_LOCK();

    static void registerPage();
    static QWidget* buildView();

    QorProductInformationDataController();
    ~QorProductInformationDataController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override {}
    bool onUnLoad() override { return false; }
    void notify(core::NotificationType type, bool flag) override;

    // Subscribers (any thread).
    void updateHeartBeat(Module module, const quorra::HeartBeat& heartBeat);
    void updateState(Module module, quorra::ModuleState state);
    void updateBatterySoC(int soc);
    void updateBatteryLocked(bool locked);
    void updateMotorParameters(const quorra::parameters::Parameters& set);
    void updateDisplayParameters(const quorra::parameters::Parameters& set);
    void updateBatteryParameters(const quorra::parameters::Parameters& set);
    void updateIoTParameters(const quorra::parameters::Parameters& set);
    void updateTSParametersMS(const quorra::torquesensor::TSParametersMS& set);
    void updateRangeExtenderStatus(const quorra::motor::MotorRangeExtStatus& status);
    void updateTsState(quorra::ModuleState state);

    // View handlers (UI thread).
    void bundleUpdate();
    void gantrelUpdate();
    void exportSystemReport();
    void cancelSystemReport();
    void saveSystemReport();

    // The report dialog, while it is shown (test access), and the running or last collection.
    core::helpers::ui::MaterialDialog* reportDialog() const { return m_reportDialog; }
    std::shared_ptr<QorSystemReportCollection> systemReport() const { return m_report; }
    bool isCollecting() const { return m_collecting; }

    // Test access.
    QLabel* statusIcon(Module module) const;
    bool isTileShown(Module module) const;
    QWidget* control(const QString& name) const;

signals:
    // The collection has ended and the comment step shows.
    void systemReportCollected();

protected:
    // Whether the module is APP_CONNECTED right now (the module object's state).
    virtual quorra::ModuleState currentState(Module module) const;
    // A new collection over the page's modules (tests pass their own waits).
    virtual std::shared_ptr<QorSystemReportCollection> makeSystemReport();
    // The save dialog's choice; none when the user cancelled.
    virtual std::optional<QString> chooseReportFile(const QString& proposedName);
    // Whether an existing file may be replaced.
    virtual bool confirmOverwrite(const QString& path);
    // Today's date for the proposed file name.
    virtual QDate today() const { return QDate::currentDate(); }
    // A new language: the quick-access titles and the unreachable-service notice in it.
    void onRelabel() override;

private:
    friend class QorSystemReportExport;

    struct Tile
    {
        QPointer<QWidget> container;
        QPointer<QLabel> icon;
        QPointer<QLineEdit> type, fw, hw, status, serial;
        QList<QPointer<QLineEdit>> clearedOnConnect;
        std::optional<quorra::HeartBeat> heartBeat;
        std::optional<quorra::ModuleState> state;
        bool optional = false;
    };

    void prepareView();
    void prepareQuickAccessLinks();
    // Where the web service is not set up, the tiles' "no connection" texts name that cause.
    void showUnreachableCause();
    void subscribe();
    void showConnected(bool connected);
    void setHeartBeat(Module module, const std::optional<quorra::HeartBeat>& heartBeat);
    void setState(Module module, quorra::ModuleState state);
    // wasEmptied: the tile holds no value of an earlier connection, so it is not emptied again.
    void updateConnectionIcons(Module module, quorra::ModuleState state, bool wasEmptied);
    void appendTile(Module module);
    void layoutTiles();
    quorra::QuorraModule* moduleOf(Module module) const;
    static void setIcon(QLabel* icon, const QString& glyph, const QString& colour);
    static void bringToFront(QStackedWidget* stack, QWidget* layer);
    void post(std::function<void()> task) { m_ui.post(std::move(task)); }
    void firstReads();
    void setGearSensorEnabled();
    void removeOptionalTile(Module module);
    void setPowerIcon(QLabel* icon, bool on);
    void setDtcStatus(std::optional<quorra::torquesensor::TorqueSensor::BTCStatus> status);
    bool makerRole() const;

    QHash<Module, Tile> m_tiles;
    QList<Module> m_shownTiles;
    QLayout* m_tileLayout = nullptr;
    QPointer<QLabel> m_batteryLockedIcon, m_batterySoCIcon, m_batteryActiveIcon, m_reActiveIcon;
    QPointer<QWidget> m_reportContent;
    QPointer<core::helpers::ui::MaterialDialog> m_reportDialog;
    std::shared_ptr<QorSystemReportCollection> m_report;
    std::shared_ptr<int> m_reportToken;
    bool m_collecting = false;
    // The report's dialog, collection and saving.
    QorSystemReportExport m_reportExport{*this};
    std::optional<quorra::torquesensor::TorqueSensor::BTCStatus> m_dtcStatus =
        quorra::torquesensor::TorqueSensor::BTCStatus::NA;
    std::shared_ptr<quorra::QorSystem::InstalledBundleListener> m_bundleListener;
    bool m_prepared = false;
    bool m_subscribed = false;
    bool m_batteryLocked = false;
    // Tasks posted from other threads, run in order on the UI thread.
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
