#pragma once
// The Quorra overview (home) page: one tile per bus module with its connection icon, heart-beat
// identification and battery icons, the bike and program update state, and quick-access tiles
// to the other Quorra pages. Lives on the UI thread; module subscribers post one task per value
// to it, except the heart-beat latch releases, which happen on the delivering thread.
#include "core/Notifiable.h"
#include "core/controllers/BaseController.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QHash>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QLineEdit;
class QGridLayout;
class QPushButton;
class QStackedWidget;

namespace gantrel::quorra { class QuorraModule; }

namespace gantrel::basic::controllers {

class QorProductInformationDataController : public core::controllers::BaseController,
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

    // Test access.
    QLabel* statusIcon(Module module) const;
    bool isTileShown(Module module) const;
    QWidget* control(const QString& name) const;

signals:
    void tasksPending();

protected:
    // Whether the module is APP_CONNECTED right now (the module object's state).
    virtual quorra::ModuleState currentState(Module module) const;

private:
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
    void subscribe();
    void showConnected(bool connected);
    void setHeartBeat(Module module, const std::optional<quorra::HeartBeat>& heartBeat);
    void setState(Module module, quorra::ModuleState state);
    void updateConnectionIcons(Module module, quorra::ModuleState state);
    void appendTile(Module module);
    void layoutTiles();
    quorra::QuorraModule* moduleOf(Module module) const;
    static void setIcon(QLabel* icon, const QString& glyph, const QString& colour);
    static void bringToFront(QStackedWidget* stack, QWidget* layer);
    void post(std::function<void()> task);
    void drainTasks();

    QHash<Module, Tile> m_tiles;
    QList<Module> m_shownTiles;
    QGridLayout* m_parentGrid = nullptr;
    QPointer<QLabel> m_batteryLockedIcon, m_batterySoCIcon;
    bool m_prepared = false;
    bool m_subscribed = false;
    bool m_batteryLocked = false;
    // Tasks posted from other threads, run in order on the UI thread.
    std::mutex m_tasksMutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace gantrel::basic::controllers
