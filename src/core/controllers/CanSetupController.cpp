/*
 * Builds and runs the dialog that binds each system to a CAN interface and creates virtual or TCP
 * simulator interfaces. The caller supplies the rows, and every step works through them: buildInto
 * makes their controls, showRowsForRole hides or shows them, and reloadCanDevices fills them from
 * the registry. Slow registry work goes through runInBackground, and its outcome comes back to the
 * dialog as a queued call. Registry listeners are separate BusConsumer objects that reach the
 * dialog through a locked owner slot, so they can outlive it. buildInto must run before a reload
 * has any effect.
 */
#include "core/controllers/CanSetupController.h"

#include "connectivity/BoundCanUser.h"
#include "connectivity/CANInterfaceType.h"
#include "connectivity/CANManager.h"
#include "connectivity/CANif.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace gantrel::core::controllers {

namespace {

using connectivity::CanConfig;
using connectivity::CANInterfaceType;

// The dialog's text of a bundle key under main_view.can_setup, with its English text.
QString text(const char *key, const char *english)
{
    // The key is completed with the common prefix, so "heading" is looked up as
    // main_view.can_setup.heading.
    return helpers::Utilities::getLocalizedString(QStringLiteral("main_view.can_setup.") + QLatin1String(key),
                                                  QString::fromUtf8(english));
}

// The parent owns the new label. It is also placed in the parent's layout, but only if there is
// one, so the layout has to be created before the first call; pushButton works the same way.
QLabel *label(QWidget *parent, const QString &text, const QString &name = QString())
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    if (parent->layout())
        parent->layout()->addWidget(l);
    return l;
}

QPushButton *pushButton(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (parent->layout())
        parent->layout()->addWidget(b);
    return b;
}

QString text(const CanSetupRow::Text &t)
{
    return text(t.key, t.english);
}

// The row's key with its first letter in lower case ("Bus" -> "bus").
QString lowerFirst(const QString &key)
{
    return key.isEmpty() ? key : key.front().toLower() + key.mid(1);
}

// A pane with the notice, then "Create ... for: " with a row of its own for the buttons.
QWidget *creationPane(QWidget *parent, const QString &name, const QString &notice, const QString &rowText,
                      QWidget **buttons)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    // A layout constructed with a widget installs itself there, which lets the label call below
    // add to it.
    new QVBoxLayout(pane);
    label(pane, notice);
    auto *row = new QWidget(pane);
    new QHBoxLayout(row);
    label(row, rowText);
    pane->layout()->addWidget(row);
    *buttons = row;
    return pane;
}

} // namespace

void CanSetupController::BusConsumer::postRefresh()
{
    // The lock keeps the dialog alive while the refresh is posted to it.
    std::lock_guard lock(m_owner->mutex);
    // The slot is emptied when the dialog is destroyed; a consumer that is still registered then
    // has nobody to tell.
    if (!m_owner->owner)
        return;
    // The reload is queued, so it runs in the dialog's thread and after the lock is released, not
    // inside the registry's notification.
    const QPointer<CanSetupController> owner = m_owner->owner;
    QMetaObject::invokeMethod(
        m_owner->owner,
        [owner] {
            if (owner)
                owner->reloadCanDevices();
        },
        Qt::QueuedConnection);
}

// The rows and the owner slot are filled before the consumers are made from them. Nothing is
// registered yet; that waits for setupCanConfigurationLogic.
CanSetupController::CanSetupController(std::vector<CanSetupRow> rows, connectivity::CANManager *manager,
                                       QObject *parent, BackgroundRunner runInBackground)
    : QObject(parent), m_manager(manager), m_runInBackground(std::move(runInBackground))
{
    for (auto &row : rows)
        m_rows.push_back(Row{std::move(row), {}, {}, {}, {}, {}, {}});
    m_ownerSlot->owner = this;
    m_consumers = makeConsumers(m_rows, m_ownerSlot);
}

// Makes one consumer per distinct bus configuration: three rows of which two share a configuration
// give two consumers, so a shared bus is not registered twice.
std::shared_ptr<CanSetupController::Consumers> CanSetupController::makeConsumers(const std::vector<Row> &rows,
                                                                                 const std::shared_ptr<OwnerSlot> &owner)
{
    auto consumers = std::make_shared<Consumers>();
    std::vector<CanConfig> configs;
    for (const Row &row : rows)
        if (std::find(configs.begin(), configs.end(), row.row.config) == configs.end()) {
            configs.push_back(row.row.config);
            consumers->all.push_back(std::make_unique<BusConsumer>(owner, row.row.config));
        }
    return consumers;
}

// Returns null for an unknown key. The pointer refers into m_rows, so it must not be kept across a
// change to that vector.
CanSetupController::Row *CanSetupController::findRow(const QString &key)
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.row.key == key; });
    return it == m_rows.end() ? nullptr : &*it;
}

const CanSetupController::Row *CanSetupController::findRow(const QString &key) const
{
    return const_cast<CanSetupController *>(this)->findRow(key);
}

QComboBox *CanSetupController::canCombo(const QString &rowKey) const
{
    const Row *row = findRow(rowKey);
    // The combo is also null for a known row as long as buildInto has not run.
    return row ? row->combo.data() : nullptr;
}

CanSetupController::~CanSetupController()
{
    {
        // Emptying the slot under its lock waits for a postRefresh in progress and turns later
        // ones into no-ops. It comes first because the consumers stay registered until the
        // background job has removed them.
        std::lock_guard lock(m_ownerSlot->mutex);
        m_ownerSlot->owner = nullptr;
    }
    if (!m_registered)
        return;
    // The removal waits for a registration still under way and rescans, so it runs in the
    // background; the consumers live on until the registry has let them go.
    auto job = [registry = &manager(), consumers = m_consumers, registration = m_registration] {
        try {
            // Without this wait the removal could run before the registration, which would then
            // add consumers that nobody removes.
            registration.wait();
            for (const auto &consumer : consumers->all)
                registry->removeListener(consumer.get());
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
    };
    runInBackground(std::move(job));
}

// Uses the runner given to the constructor, or Qt's global thread pool if there is none. Jobs must
// not touch widgets, since they may run outside the UI thread.
void CanSetupController::runInBackground(std::function<void()> job) const
{
    if (m_runInBackground)
        m_runInBackground(std::move(job));
    else
        QThreadPool::globalInstance()->start(std::move(job));
}

connectivity::CANManager &CanSetupController::manager() const
{
    return m_manager ? *m_manager : connectivity::CANManager::getInstance();
}

// Runs one set-up job at a time; a request made while another is running is dropped, not queued.
// The text returned by the job is shown in the status label, and an empty one means there is
// nothing to tell.
void CanSetupController::runSetUp(std::function<QString()> job)
{
    if (m_setUpRunning)
        return;
    m_setUpRunning = true;
    const QPointer<CanSetupController> self(this);
    auto task = [self, job = std::move(job)] {
        QString told;
        try {
            // If the job throws, the text stays empty: the reason goes to the console only, but
            // the completion step below is still posted.
            told = job();
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
        if (!told.isEmpty())
            utility::OutputConsole::message(told);
        // Posted to the application object because the dialog may be gone by now. Whether it still
        // exists is checked in the UI thread, where it cannot be destroyed between the check and
        // its use.
        QMetaObject::invokeMethod(
            qApp,
            [self, told] {
                if (!self)
                    return;
                // Cleared after failures too; otherwise a single failed job would block every
                // later set-up.
                self->m_setUpRunning = false;
                if (!told.isEmpty() && self->m_statusLabel) {
                    self->m_statusLabel->setText(told);
                    self->m_statusLabel->show();
                }
                self->reloadCanDevices();
            },
            Qt::QueuedConnection);
    };
    runInBackground(std::move(task));
}

void CanSetupController::setupCanConfigurationLogic()
{
    if (m_registered)
        return;
    // Set before the job starts, so a second call does nothing even while the first registration
    // is still running.
    m_registered = true;
    // Held through a shared pointer because std::function needs a copyable closure and a promise
    // can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    m_registration = done->get_future().share();
    auto job = [registry = &manager(), consumers = m_consumers, done] {
        try {
            // No types: every interface type the system supports.
            for (const auto &consumer : consumers->all)
                registry->addListener(consumer.get());
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
        // Stands after the catch so that a failed registration also releases the wait in the
        // destructor's job.
        done->set_value();
    };
    runInBackground(std::move(job));
}

void CanSetupController::buildInto(QWidget *box, std::function<void()> close)
{
    m_close = std::move(close);
    if (!box->layout())
        new QVBoxLayout(box);
    // A box that brings its own layout must bring a QVBoxLayout; with another kind the cast gives
    // null and the insertions below fail.
    auto *layout = qobject_cast<QVBoxLayout *>(box->layout());
    QWidget *vCan = box->findChild<QWidget *>(QStringLiteral("vCANStack"));

    auto *heading = new QLabel(text("heading", "SETUP CAN INTERFACES"), box);
    // The heading goes in at position 0 and the interface stack at position 1, above whatever the
    // box already holds. The TCP section, status line and button bar are appended below it.
    layout->insertWidget(0, heading);

    m_canStack = new QStackedWidget(box);
    m_canStack->setObjectName(QStringLiteral("canStack"));
    m_noAvailableCANStack = new QWidget(m_canStack);
    m_noAvailableCANStack->setObjectName(QStringLiteral("noAvailableCANStack"));
    new QVBoxLayout(m_noAvailableCANStack);
    label(m_noAvailableCANStack, text("no_can", "NO CAN INTERFACE DETECTED"));
    m_availableCANStack = new QWidget(m_canStack);
    m_availableCANStack->setObjectName(QStringLiteral("availableCANStack"));
    auto *grid = new QGridLayout(m_availableCANStack);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const int line = static_cast<int>(i);
        const QString key = row.row.key;
        row.title = new QLabel(text(row.row.title), m_availableCANStack);
        grid->addWidget(row.title, line, 0);
        row.combo = new QComboBox(m_availableCANStack);
        // For the key "Bus" the object names become busCanCombo here and setBusCan for the button
        // below.
        row.combo->setObjectName(lowerFirst(key) + QStringLiteral("CanCombo"));
        grid->addWidget(row.combo, line, 1);
        row.set = new QPushButton(text("set_btn", "SET"), m_availableCANStack);
        row.set->setObjectName(QStringLiteral("set") + key + QStringLiteral("Can"));
        grid->addWidget(row.set, line, 2);
        // The click handler keeps the key, not a reference to the row, and setCan looks the row up
        // when the button is pressed.
        connect(row.set, &QPushButton::clicked, this, [this, key] { setCan(key); });
    }
    // A stacked widget shows the first page added to it, so the "none detected" notice is visible
    // until the first reload.
    m_canStack->addWidget(m_noAvailableCANStack);
    m_canStack->addWidget(m_availableCANStack);
    layout->insertWidget(1, m_canStack);

    // The virtual SocketCAN section exists on Linux only (the dialog removes it elsewhere).
    if (vCan) {
        // Without this section the createVirtual buttons and the related panes stay null, which
        // showRowsForRole and reloadCanDevices allow for.
        m_vCanPanes = new QStackedWidget(vCan);
        m_availableVCANStack = new QWidget(m_vCanPanes);
        m_availableVCANStack->setObjectName(QStringLiteral("availableVCANStack"));
        QWidget *buttons = nullptr;
        m_noAvailableVCANStack = creationPane(
            m_vCanPanes, QStringLiteral("noAvailableVCANStack"), text("no_vcan", "NO VIRTUAL CAN INTERFACE CREATED"),
            text("create_vcan", "Create Virtual Can Interface for:") + QLatin1Char(' '), &buttons);
        for (Row &row : m_rows) {
            const QString key = row.row.key;
            row.createVirtual = pushButton(buttons, text(row.row.bus),
                                           QStringLiteral("create") + key + QStringLiteral("VCANInterface"));
            connect(row.createVirtual, &QPushButton::clicked, this, [this, key] { createVirtualCan(key); });
        }
        // The notice is about virtual SocketCAN interfaces only: with a system bound to a TCP
        // simulator, a line under it says so, so that no one reads it as "nothing is set up".
        m_vCanInUseNote = new QLabel(m_noAvailableVCANStack);
        m_vCanInUseNote->setObjectName(QStringLiteral("vCanInUseNote"));
        m_vCanInUseNote->setWordWrap(true);
        m_vCanInUseNote->hide();
        // Position 1 lies between the notice and the row of buttons.
        qobject_cast<QVBoxLayout *>(m_noAvailableVCANStack->layout())->insertWidget(1, m_vCanInUseNote);
        m_vCanPanes->addWidget(m_availableVCANStack);
        m_vCanPanes->addWidget(m_noAvailableVCANStack);
        vCan->layout()->addWidget(m_vCanPanes);
    }

    m_tcpCanPanes = new QStackedWidget(box);
    m_tcpCanPanes->setObjectName(QStringLiteral("tcpCANStack"));
    m_availableTCPCANStack = new QWidget(m_tcpCanPanes);
    m_availableTCPCANStack->setObjectName(QStringLiteral("availableTCPCANStack"));
    QWidget *tcpButtons = nullptr;
    m_noAvailableTCPCANStack =
        creationPane(m_tcpCanPanes, QStringLiteral("noAvailableTCPCANStack"),
                     text("no_tcp", "NO TCP SIMULATOR CAN INTERFACE CREATED"),
                     text("create_tcp", "Create TCP Simulator Can Interface for:") + QLatin1Char(' '), &tcpButtons);
    for (Row &row : m_rows) {
        const QString key = row.row.key;
        row.createTcp = pushButton(tcpButtons, text(row.row.bus),
                                   QStringLiteral("create") + key + QStringLiteral("TCPSimulatorCANInterface"));
        connect(row.createTcp, &QPushButton::clicked, this, [this, key] { createTcpSimulator(key); });
    }
    // The "available" page is an empty widget, so the notice and its create buttons disappear once
    // a simulator exists. Being added first, it is also the page shown before the first reload.
    m_tcpCanPanes->addWidget(m_availableTCPCANStack);
    m_tcpCanPanes->addWidget(m_noAvailableTCPCANStack);
    layout->addWidget(m_tcpCanPanes);

    // What the last set-up did: the simulator's port, the interface a SET bound.
    m_statusLabel = new QLabel(box);
    m_statusLabel->setObjectName(QStringLiteral("canSetUpStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->hide();
    layout->addWidget(m_statusLabel);

    auto *bar = new QWidget(box);
    new QHBoxLayout(bar);
    bar->layout()->setAlignment(Qt::AlignRight);
    auto *closeButton = pushButton(bar, text("close_btn", "CLOSE"), QStringLiteral("closeCANSetup"));
    layout->addWidget(bar);
    connect(closeButton, &QPushButton::clicked, this, &CanSetupController::closeCANSetup);
    // A role may have been set before the controls existed, so it is applied to them now.
    showRowsForRole();
}

void CanSetupController::setRole(std::optional<auth::AuthRoles> role)
{
    m_role = role;
    showRowsForRole();
}

void CanSetupController::showRowsForRole()
{
    for (Row &row : m_rows) {
        // A row is shown only when a role is set, the row has a seenBy test and that test accepts
        // the role. With no role, every row is hidden.
        const bool seen = m_role && row.row.seenBy && row.row.seenBy(*m_role);
        for (QWidget *control :
             std::initializer_list<QWidget *>{row.title, row.combo, row.set, row.createVirtual, row.createTcp})
            if (control)
                control->setVisible(seen);
    }
}

// Brings the dialog in line with the registry: which page each stack shows, what each combo lists
// and which interface is chosen. It runs after every set-up job and on notices from the consumers,
// which can arrive before buildInto; hence the check.
void CanSetupController::reloadCanDevices()
{
    if (!m_canStack)
        return;
    const auto all = manager().getAllInterfaces();
    bool virtualSocketCan = false;
    bool tcpSimulator = false;
    for (const auto &interface : all) {
        if (!interface)
            continue;
        virtualSocketCan = virtualSocketCan || interface->getCanType() == CANInterfaceType::VIRTUAL_SOCKET_CAN;
        tcpSimulator = tcpSimulator || interface->getCanType() == CANInterfaceType::TCP_SIMULATOR;
    }
    m_canStack->setCurrentWidget(all.empty() ? m_noAvailableCANStack.data() : m_availableCANStack.data());
    if (m_vCanPanes)
        m_vCanPanes->setCurrentWidget(virtualSocketCan ? m_availableVCANStack.data() : m_noAvailableVCANStack.data());
    m_tcpCanPanes->setCurrentWidget(tcpSimulator ? m_availableTCPCANStack.data() : m_noAvailableTCPCANStack.data());

    // Each row lists the interfaces that can run its bus, with the one its system is bound to
    // chosen; a row without a system lists nothing.
    std::vector<std::shared_ptr<connectivity::CANif>> boundInterfaces;
    for (Row &row : m_rows) {
        // The items and the combo entries are rebuilt in the same order, because setCan uses the
        // combo index to pick from items. A choice the user has not yet confirmed with SET is lost
        // in the process.
        row.items.clear();
        if (row.row.system)
            for (const auto &interface : all)
                if (interface && interface->supportsConfig(row.row.config))
                    row.items.push_back(interface);
        row.combo->clear();
        for (const auto &interface : row.items)
            row.combo->addItem(QString::fromStdString(interface->toString()));
        row.combo->setEnabled(static_cast<bool>(row.row.system));
        // With false, the source is asked only for a system that exists already, so refreshing the
        // list does not create one.
        const auto system = row.row.system ? row.row.system(false) : nullptr;
        const auto bound = system ? system->getCANIf() : nullptr;
        const auto it = std::find(row.items.begin(), row.items.end(), bound);
        // If the bound interface is the second item, the index is 1. With nothing bound, or a
        // bound interface that is not listed, it is -1 and the combo shows no choice.
        row.combo->setCurrentIndex(bound && it != row.items.end() ? int(it - row.items.begin()) : -1);
        boundInterfaces.push_back(bound);
    }

    if (m_vCanInUseNote) {
        QStringList inUse;
        for (const auto &interface : boundInterfaces)
            if (interface && interface->getCanType() == CANInterfaceType::TCP_SIMULATOR) {
                // Two systems bound to the same simulator would give the same name twice, so each
                // name is listed once.
                const QString name = QString::fromStdString(interface->toString());
                if (!inUse.contains(name))
                    inUse << name;
            }
        m_vCanInUseNote->setText(
            text("vcan_tcp_in_use", "In use: %1 (TCP simulator). A virtual CAN interface is not needed for it.")
                .arg(inUse.join(QStringLiteral(", "))));
        m_vCanInUseNote->setVisible(!inUse.isEmpty());
    }
}

void CanSetupController::setCan(const QString &rowKey)
{
    Row *row = findRow(rowKey);
    if (!row || !row->row.system)
        return;
    const int index = row->combo ? row->combo->currentIndex() : -1;
    // Covers a combo with nothing chosen (-1) as well as an index with no matching item. The list
    // is reloaded and nothing is bound.
    if (index < 0 || index >= static_cast<int>(row->items.size())) {
        reloadCanDevices();
        return;
    }
    // This copy of the shared pointer keeps the interface alive for the background job, even if a
    // reload clears the row's items meanwhile.
    const auto interface = row->items[static_cast<std::size_t>(index)];
    const CanSetupRow::SystemSource source = row->row.system;
    // The system made already is taken here; one not made yet is made in the background, since
    // its first use may register with the registry, which scans for interfaces.
    const auto made = source(false);
    auto *registry = &manager();
    const CanConfig config = row->row.config;
    const QString name = QString::fromStdString(interface->toString());
    // Both answers are composed here, in the UI thread, so the job does not need the row or the
    // dialog.
    const QString bound = text(row->row.bound).arg(name);
    const QString refused = text(row->row.refused).arg(name);
    runSetUp([interface, source, made, registry, config, bound, refused] {
        // An interface already set to this bus is used as it is; otherwise the registry has to
        // switch it first. If the switch is refused, source(true) is not called, so no system is
        // created for nothing.
        const bool ready = interface->getCurrentCanConfig() == config || registry->switchCanConfig(interface, config);
        const auto system = !ready ? nullptr : made ? made : source(true);
        if (!system)
            return refused;
        system->forceSetCANInterface(interface);
        // Reading the interface back decides the answer: if the system did not take it, the user
        // is told of the refusal.
        return system->getCANIf() == interface ? bound : refused;
    });
}

void CanSetupController::closeCANSetup()
{
    if (m_close)
        m_close();
}

void CanSetupController::createVirtualCan(const QString &rowKey)
{
    const Row *row = findRow(rowKey);
    if (!row)
        return;
    // The registry announces a new interface itself; a failure is told with its reason.
    const QString failed = text("vcan_failed", "The virtual CAN interface vcan0 could not be created: %1");
    // Here a returned value is the reason for a failure, and an empty one means success. Success
    // therefore yields an empty text, which leaves the status label as it was.
    runSetUp([registry = &manager(), config = row->row.config, failed] {
        const auto problem = registry->createVirtualCanInterface(config);
        return problem ? failed.arg(QString::fromStdString(*problem)) : QString();
    });
}

void CanSetupController::createTcpSimulator(const QString &rowKey)
{
    const Row *row = findRow(rowKey);
    if (!row)
        return;
    const QString bus = text(row->row.bus);
    // Keeps both placeholders, as the port is known only once the simulator runs. For a bus named
    // "Bus" and port 5000 the job gives "The TCP simulator for Bus listens on port 5000".
    const QString listening = text("tcp_listening", "The TCP simulator for %1 listens on port %2");
    const QString failed = text("tcp_failed", "The TCP simulator for %1 could not be started").arg(bus);
    runSetUp([registry = &manager(), config = row->row.config, bus, listening, failed] {
        // Unlike the virtual interface call, a returned value means success here: it is the port,
        // and an empty one selects the failure text.
        const auto port = registry->createVirtualTCPCanInterface(config);
        return port ? listening.arg(bus).arg(*port) : failed;
    });
}

} // namespace gantrel::core::controllers
