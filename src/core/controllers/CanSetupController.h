#pragma once
// The main window's CAN set-up dialog for the maker's own roles: which CAN interfaces exist,
// binding the system of each bus configuration to one of them (the Quorra/Brenna bus row's and
// the Kovanta bus row's, each given by its family's main-window duties), and creating a virtual
// SocketCAN or TCP simulator interface for either bus configuration. Two CAN-interface
// consumers (one per bus configuration) keep the dialog current; they only post a refresh and
// never bind anything.
//
// UI thread, except the consumers' callbacks, which arrive on the registry's threads and only
// post the refresh. Binding, switching a bus configuration and creating interfaces run system
// commands and may wait for a privilege prompt: they run in the background, one at a time, and
// the dialog refreshes when each has ended.
#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/CanConfig.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class QComboBox;
class QLabel;
class QStackedWidget;
class QWidget;

namespace gantrel::connectivity {
class BoundCanUser;
class CANManager;
class CANif;
}

namespace gantrel::core::controllers {

class CanSetupController : public QObject
{
    Q_OBJECT
public:
    // The Quorra/Brenna bus row's system, taken on the UI thread (made on first use).
    using QuorraSystemSource = std::function<std::shared_ptr<connectivity::BoundCanUser>()>;
    // The Kovanta bus row's system: made on first use when `create` is set (off the UI thread,
    // since its registration scans for interfaces), else the one made already or nullptr.
    using KovantaSystemSource = std::function<std::shared_ptr<connectivity::BoundCanUser>(bool create)>;
    // Runs a job off the UI thread (empty: the shared pool).
    using BackgroundRunner = std::function<void(std::function<void()>)>;

    // quorraSystem: the Quorra/Brenna bus row's system (empty: none until setQuorraSystemSource);
    // manager: the registry (nullptr: the process-wide one).
    CanSetupController(QuorraSystemSource quorraSystem, connectivity::CANManager *manager = nullptr, QObject *parent = nullptr,
                       BackgroundRunner runInBackground = {});
    ~CanSetupController() override;

    // Registers the two consumers once, in the background (registering scans for virtual
    // interfaces, which may run system commands); their first refreshes follow from there.
    void setupCanConfigurationLogic();
    bool consumersRegistered() const { return m_registered; }

    // Builds the dialog's content into its body (the box with the vCANStack section) and
    // remembers its controls; `close` closes the dialog.
    void buildInto(QWidget *box, std::function<void()> close);

    void reloadCanDevices();
    // The Quorra/Brenna bus row's system; without one SET on that row binds nothing.
    void setQuorraSystemSource(QuorraSystemSource source);
    void setQuorraCan();
    // With a source (the edition lists the Kovanta family) the Kovanta row offers the
    // interfaces that can run the Kovanta bus and SET binds the Kovanta system; without one the
    // row stays empty and SET does nothing.
    void setKovantaSystemSource(KovantaSystemSource source);
    void setKovantaCan();
    void closeCANSetup();
    void createQuorraVCANInterface();
    void createKovantaVCANInterface();
    void createQuorraTCPSimulatorCANInterface();
    void createKovantaTCPSimulatorCANInterface();

    // Whether a set-up job runs now (further clicks are ignored until it ends).
    bool setUpRunning() const { return m_setUpRunning; }

    // The dialog's controls (null before buildInto).
    QComboBox *quorraCanCombo() const { return m_quorraCanCombo; }
    QComboBox *kovantaCanCombo() const { return m_kovantaCanCombo; }
    QStackedWidget *canStack() const { return m_canStack; }
    QStackedWidget *vCanPanes() const { return m_vCanPanes; }
    QStackedWidget *tcpCanPanes() const { return m_tcpCanPanes; }

private:
    // The dialog the consumers refresh; cleared (under its lock) when the dialog goes.
    struct OwnerSlot
    {
        std::mutex mutex;
        CanSetupController *owner = nullptr;
    };
    // Receives the registry's connect and disconnect calls and posts a refresh to the dialog
    // while it lives. The consumers outlive the dialog until the registry no longer holds them:
    // the dialog never waits for a registration or a removal (each may scan and run commands).
    class BusConsumer : public connectivity::CANInterfaceConsumer
    {
    public:
        BusConsumer(std::shared_ptr<OwnerSlot> owner, connectivity::CanConfig config)
            : m_owner(std::move(owner)), m_config(config)
        {
        }
        connectivity::CanConfig acceptsCanConfig() const override { return m_config; }
        void handleConnected(const std::shared_ptr<connectivity::CANif> &) override { postRefresh(); }
        void handleDisconnected(const std::shared_ptr<connectivity::CANif> &) override { postRefresh(); }

    private:
        void postRefresh();
        const std::shared_ptr<OwnerSlot> m_owner;
        const connectivity::CanConfig m_config;
    };
    struct Consumers
    {
        explicit Consumers(const std::shared_ptr<OwnerSlot> &owner)
            : quorra(owner, connectivity::CanConfig::QUORRA_BRENNA), kovanta(owner, connectivity::CanConfig::KOVANTA)
        {
        }
        BusConsumer quorra;
        BusConsumer kovanta;
    };

    void runInBackground(std::function<void()> job) const;
    connectivity::CANManager &manager() const;
    // Runs job in the background unless one runs already, then refreshes the dialog.
    // The job runs off the UI thread; the text it returns (none: nothing to tell) is shown in the
    // dialog's status line and printed, once the job is done.
    void runSetUp(std::function<QString()> job);
    void createTcpSimulator(connectivity::CanConfig config, const QString& family);
    void createVirtualCan(connectivity::CanConfig config);

    QuorraSystemSource m_quorraSystem; // UI thread
    KovantaSystemSource m_kovantaSystem; // UI thread
    connectivity::CANManager *const m_manager;
    const std::shared_ptr<OwnerSlot> m_ownerSlot = std::make_shared<OwnerSlot>();
    const std::shared_ptr<Consumers> m_consumers = std::make_shared<Consumers>(m_ownerSlot);
    bool m_registered = false;
    const BackgroundRunner m_runInBackground;
    std::shared_future<void> m_registration; // ends when both consumers are registered
    bool m_setUpRunning = false; // UI thread
    std::function<void()> m_close;

    QPointer<QComboBox> m_quorraCanCombo;
    QPointer<QComboBox> m_kovantaCanCombo;
    QPointer<QLabel> m_statusLabel;
    QPointer<QStackedWidget> m_canStack;
    QPointer<QWidget> m_noAvailableCANStack;
    QPointer<QWidget> m_availableCANStack;
    QPointer<QStackedWidget> m_vCanPanes;
    QPointer<QWidget> m_availableVCANStack;
    QPointer<QWidget> m_noAvailableVCANStack;
    // Under the vCAN notice: the TCP simulator interface a system is bound to, when one is.
    QPointer<QLabel> m_vCanInUseNote;
    QPointer<QStackedWidget> m_tcpCanPanes;
    QPointer<QWidget> m_availableTCPCANStack;
    QPointer<QWidget> m_noAvailableTCPCANStack;
    std::vector<std::shared_ptr<connectivity::CANif>> m_quorraItems; // the combo's interfaces, in order
    std::vector<std::shared_ptr<connectivity::CANif>> m_kovantaItems;
};

} // namespace gantrel::core::controllers
