#pragma once
// The main window's CAN set-up dialog for the maker's own roles: which CAN interfaces exist,
// binding the system of each bus row to one of them (the rows are the installed families',
// handed in by their main-window duties, in the families' order), and creating a virtual
// SocketCAN or TCP simulator interface for the bus configuration of any row. One CAN-interface
// consumer per bus configuration of the rows keeps the dialog current; the consumers only post
// a refresh and never bind anything.
//
// UI thread, except the consumers' callbacks, which arrive on the registry's threads and only
// post the refresh. Binding, switching a bus configuration and creating interfaces run system
// commands and may wait for a privilege prompt: they run in the background, one at a time, and
// the dialog refreshes when each has ended.
#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/CanConfig.h"
#include "core/auth/AuthRoles.h"
#include "core/controllers/CanSetupRow.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace gantrel::connectivity {
class CANManager;
class CANif;
} // namespace gantrel::connectivity

namespace gantrel::core::controllers {

class CanSetupController : public QObject
{
    Q_OBJECT
public:
    // Runs a job off the UI thread (empty: the shared pool).
    using BackgroundRunner = std::function<void(std::function<void()>)>;

    // rows: the bus rows, in the order shown; manager: the registry (nullptr: the process-wide one).
    CanSetupController(std::vector<CanSetupRow> rows, connectivity::CANManager *manager = nullptr,
                       QObject *parent = nullptr, BackgroundRunner runInBackground = {});
    ~CanSetupController() override;

    // Registers the consumers once, in the background (registering scans for virtual
    // interfaces, which may run system commands); their first refreshes follow from there.
    void setupCanConfigurationLogic();
    bool consumersRegistered() const { return m_registered; }

    // Builds the dialog's content into its body (the box with the vCANStack section) and
    // remembers its controls; `close` closes the dialog.
    void buildInto(QWidget *box, std::function<void()> close);

    void reloadCanDevices();
    // The user's role (none: no user): the rows it does not see are hidden.
    void setRole(std::optional<auth::AuthRoles> role);
    // The row's SET: binds the row's system to the interface chosen in its list. A row without
    // a system, or with nothing chosen, binds nothing.
    void setCan(const QString &rowKey);
    void closeCANSetup();
    // The creation buttons: an interface for the bus configuration of the row.
    void createVirtualCan(const QString &rowKey);
    void createTcpSimulator(const QString &rowKey);

    // Whether a set-up job runs now (further clicks are ignored until it ends).
    bool setUpRunning() const { return m_setUpRunning; }

    // The dialog's controls (null before buildInto, or for a key no row has).
    QComboBox *canCombo(const QString &rowKey) const;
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
    // One consumer for each bus configuration of the rows.
    struct Consumers
    {
        std::vector<std::unique_ptr<BusConsumer>> all;
    };
    // A row and its controls.
    struct Row
    {
        CanSetupRow row;
        QPointer<QLabel> title;
        QPointer<QComboBox> combo;
        QPointer<QPushButton> set;
        QPointer<QPushButton> createVirtual; // null without the virtual SocketCAN section
        QPointer<QPushButton> createTcp;
        std::vector<std::shared_ptr<connectivity::CANif>> items; // the list's interfaces, in order
    };

    void runInBackground(std::function<void()> job) const;
    connectivity::CANManager &manager() const;
    // Runs job in the background unless one runs already, then refreshes the dialog.
    // The job runs off the UI thread; the text it returns (none: nothing to tell) is shown in the
    // dialog's status line and printed, once the job is done.
    void runSetUp(std::function<QString()> job);
    Row *findRow(const QString &key);
    const Row *findRow(const QString &key) const;
    void showRowsForRole();
    static std::shared_ptr<Consumers> makeConsumers(const std::vector<Row> &rows,
                                                    const std::shared_ptr<OwnerSlot> &owner);

    std::vector<Row> m_rows; // UI thread
    std::optional<auth::AuthRoles> m_role;
    connectivity::CANManager *const m_manager;
    const std::shared_ptr<OwnerSlot> m_ownerSlot = std::make_shared<OwnerSlot>();
    std::shared_ptr<Consumers> m_consumers; // made by the constructor
    bool m_registered = false;
    const BackgroundRunner m_runInBackground;
    std::shared_future<void> m_registration; // ends when every consumer is registered
    bool m_setUpRunning = false;             // UI thread
    std::function<void()> m_close;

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
};

} // namespace gantrel::core::controllers
