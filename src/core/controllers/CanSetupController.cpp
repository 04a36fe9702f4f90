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

namespace gantrel::core::controllers {

namespace {

using connectivity::CanConfig;
using connectivity::CANInterfaceType;

// The dialog's text of a bundle key under main_view.can_setup, with its English text.
QString text(const char *key, const char *english)
{
    return helpers::Utilities::getLocalizedString(QStringLiteral("main_view.can_setup.") + QLatin1String(key),
                                                  QString::fromUtf8(english));
}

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

// A pane with the notice, then "Create ... for: " with the two configuration buttons.
QWidget *creationPane(QWidget *parent, const QString &name, const QString &notice, const QString &rowText,
                      const QString &quorraName, const QString &kovantaName)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    new QVBoxLayout(pane);
    label(pane, notice);
    auto *row = new QWidget(pane);
    new QHBoxLayout(row);
    label(row, rowText);
    pushButton(row, text("quorra_btn", "Quorra/Brenna"), quorraName);
    pushButton(row, text("kovanta_btn", "Kovanta"), kovantaName);
    pane->layout()->addWidget(row);
    return pane;
}

} // namespace

void CanSetupController::BusConsumer::postRefresh()
{
    // The lock keeps the dialog alive while the refresh is posted to it.
    std::lock_guard lock(m_owner->mutex);
    if (!m_owner->owner)
        return;
    const QPointer<CanSetupController> owner = m_owner->owner;
    QMetaObject::invokeMethod(
        m_owner->owner,
        [owner] {
            if (owner)
                owner->reloadCanDevices();
        },
        Qt::QueuedConnection);
}

CanSetupController::CanSetupController(QuorraSystemSource quorraSystem, connectivity::CANManager *manager, QObject *parent,
                                       BackgroundRunner runInBackground)
    : QObject(parent)
    , m_quorraSystem(std::move(quorraSystem))
    , m_manager(manager)
    , m_runInBackground(std::move(runInBackground))
{
    m_ownerSlot->owner = this;
}

CanSetupController::~CanSetupController()
{
    {
        std::lock_guard lock(m_ownerSlot->mutex);
        m_ownerSlot->owner = nullptr;
    }
    if (!m_registered)
        return;
    // The removal waits for a registration still under way and rescans, so it runs in the
    // background; the consumers live on until the registry has let them go.
    auto job = [registry = &manager(), consumers = m_consumers, registration = m_registration] {
        try {
            registration.wait();
            registry->removeListener(&consumers->quorra);
            registry->removeListener(&consumers->kovanta);
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
    };
    runInBackground(std::move(job));
}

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

void CanSetupController::runSetUp(std::function<QString()> job)
{
    if (m_setUpRunning)
        return;
    m_setUpRunning = true;
    const QPointer<CanSetupController> self(this);
    auto task = [self, job = std::move(job)] {
        QString told;
        try {
            told = job();
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
        if (!told.isEmpty())
            utility::OutputConsole::message(told);
        QMetaObject::invokeMethod(
            qApp,
            [self, told] {
                if (!self)
                    return;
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
    m_registered = true;
    auto done = std::make_shared<std::promise<void>>();
    m_registration = done->get_future().share();
    auto job = [registry = &manager(), consumers = m_consumers, done] {
        try {
            // No types: every interface type the system supports.
            registry->addListener(&consumers->quorra);
            registry->addListener(&consumers->kovanta);
        } catch (const std::exception &e) {
            utility::OutputConsole::error(QStringLiteral("CAN set-up failed: ") + QString::fromUtf8(e.what()));
        }
        done->set_value();
    };
    runInBackground(std::move(job));
}

void CanSetupController::buildInto(QWidget *box, std::function<void()> close)
{
    m_close = std::move(close);
    if (!box->layout())
        new QVBoxLayout(box);
    auto *layout = qobject_cast<QVBoxLayout *>(box->layout());
    QWidget *vCan = box->findChild<QWidget *>(QStringLiteral("vCANStack"));

    auto *heading = new QLabel(text("heading", "SETUP CAN INTERFACES"), box);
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
    grid->addWidget(new QLabel(text("quorra_can", "Quorra CAN Interface"), m_availableCANStack), 0, 0);
    m_quorraCanCombo = new QComboBox(m_availableCANStack);
    m_quorraCanCombo->setObjectName(QStringLiteral("quorraCanCombo"));
    grid->addWidget(m_quorraCanCombo, 0, 1);
    auto *setQuorra = new QPushButton(text("set_btn", "SET"), m_availableCANStack);
    setQuorra->setObjectName(QStringLiteral("setQuorraCan"));
    grid->addWidget(setQuorra, 0, 2);
    grid->addWidget(new QLabel(text("kovanta_can", "Kovanta CAN Interface"), m_availableCANStack), 1, 0);
    m_kovantaCanCombo = new QComboBox(m_availableCANStack);
    m_kovantaCanCombo->setObjectName(QStringLiteral("kovantaCanCombo"));
    grid->addWidget(m_kovantaCanCombo, 1, 1);
    auto *setKovanta = new QPushButton(text("set_btn", "SET"), m_availableCANStack);
    setKovanta->setObjectName(QStringLiteral("setKovantaCan"));
    grid->addWidget(setKovanta, 1, 2);
    m_canStack->addWidget(m_noAvailableCANStack);
    m_canStack->addWidget(m_availableCANStack);
    layout->insertWidget(1, m_canStack);
    connect(setQuorra, &QPushButton::clicked, this, &CanSetupController::setQuorraCan);
    connect(setKovanta, &QPushButton::clicked, this, &CanSetupController::setKovantaCan);

    // The virtual SocketCAN section exists on Linux only (the dialog removes it elsewhere).
    if (vCan) {
        m_vCanPanes = new QStackedWidget(vCan);
        m_availableVCANStack = new QWidget(m_vCanPanes);
        m_availableVCANStack->setObjectName(QStringLiteral("availableVCANStack"));
        m_noAvailableVCANStack = creationPane(
            m_vCanPanes, QStringLiteral("noAvailableVCANStack"), text("no_vcan", "NO VIRTUAL CAN INTERFACE CREATED"),
            text("create_vcan", "Create Virtual Can Interface for:") + QLatin1Char(' '), QStringLiteral("createQuorraVCANInterface"),
            QStringLiteral("createKovantaVCANInterface"));
        // The notice is about virtual SocketCAN interfaces only: with a system bound to a TCP
        // simulator, a line under it says so, so that no one reads it as "nothing is set up".
        m_vCanInUseNote = new QLabel(m_noAvailableVCANStack);
        m_vCanInUseNote->setObjectName(QStringLiteral("vCanInUseNote"));
        m_vCanInUseNote->setWordWrap(true);
        m_vCanInUseNote->hide();
        qobject_cast<QVBoxLayout *>(m_noAvailableVCANStack->layout())->insertWidget(1, m_vCanInUseNote);
        m_vCanPanes->addWidget(m_availableVCANStack);
        m_vCanPanes->addWidget(m_noAvailableVCANStack);
        vCan->layout()->addWidget(m_vCanPanes);
        connect(m_noAvailableVCANStack->findChild<QPushButton *>(QStringLiteral("createQuorraVCANInterface")),
                &QPushButton::clicked, this, &CanSetupController::createQuorraVCANInterface);
        connect(m_noAvailableVCANStack->findChild<QPushButton *>(QStringLiteral("createKovantaVCANInterface")),
                &QPushButton::clicked, this, &CanSetupController::createKovantaVCANInterface);
    }

    m_tcpCanPanes = new QStackedWidget(box);
    m_tcpCanPanes->setObjectName(QStringLiteral("tcpCANStack"));
    m_availableTCPCANStack = new QWidget(m_tcpCanPanes);
    m_availableTCPCANStack->setObjectName(QStringLiteral("availableTCPCANStack"));
    m_noAvailableTCPCANStack = creationPane(
        m_tcpCanPanes, QStringLiteral("noAvailableTCPCANStack"), text("no_tcp", "NO TCP SIMULATOR CAN INTERFACE CREATED"),
        text("create_tcp", "Create TCP Simulator Can Interface for:") + QLatin1Char(' '),
        QStringLiteral("createQuorraTCPSimulatorCANInterface"), QStringLiteral("createKovantaTCPSimulatorCANInterface"));
    m_tcpCanPanes->addWidget(m_availableTCPCANStack);
    m_tcpCanPanes->addWidget(m_noAvailableTCPCANStack);
    layout->addWidget(m_tcpCanPanes);
    connect(m_noAvailableTCPCANStack->findChild<QPushButton *>(QStringLiteral("createQuorraTCPSimulatorCANInterface")),
            &QPushButton::clicked, this, &CanSetupController::createQuorraTCPSimulatorCANInterface);
    connect(m_noAvailableTCPCANStack->findChild<QPushButton *>(QStringLiteral("createKovantaTCPSimulatorCANInterface")),
            &QPushButton::clicked, this, &CanSetupController::createKovantaTCPSimulatorCANInterface);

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
}

void CanSetupController::reloadCanDevices()
{
    if (!m_canStack)
        return;
    const auto all = manager().getAllInterfaces();
    std::vector<std::shared_ptr<connectivity::CANif>> quorra;
    std::vector<std::shared_ptr<connectivity::CANif>> kovanta;
    bool virtualSocketCan = false;
    bool tcpSimulator = false;
    for (const auto &interface : all) {
        if (!interface)
            continue;
        if (interface->supportsConfig(CanConfig::QUORRA_BRENNA))
            quorra.push_back(interface);
        if (m_kovantaSystem && interface->supportsConfig(CanConfig::KOVANTA))
            kovanta.push_back(interface);
        virtualSocketCan = virtualSocketCan || interface->getCanType() == CANInterfaceType::VIRTUAL_SOCKET_CAN;
        tcpSimulator = tcpSimulator || interface->getCanType() == CANInterfaceType::TCP_SIMULATOR;
    }
    m_canStack->setCurrentWidget(all.empty() ? m_noAvailableCANStack.data() : m_availableCANStack.data());
    if (m_vCanPanes)
        m_vCanPanes->setCurrentWidget(virtualSocketCan ? m_availableVCANStack.data() : m_noAvailableVCANStack.data());
    m_tcpCanPanes->setCurrentWidget(tcpSimulator ? m_availableTCPCANStack.data() : m_noAvailableTCPCANStack.data());

    m_quorraCanCombo->clear();
    m_quorraItems = quorra;
    for (const auto &interface : m_quorraItems)
        m_quorraCanCombo->addItem(QString::fromStdString(interface->toString()));
    const auto system = m_quorraSystem ? m_quorraSystem() : nullptr;
    const auto bound = system ? system->getCANIf() : nullptr;
    const auto it = std::find(m_quorraItems.begin(), m_quorraItems.end(), bound);
    m_quorraCanCombo->setCurrentIndex(bound && it != m_quorraItems.end() ? int(it - m_quorraItems.begin()) : -1);

    m_kovantaCanCombo->clear();
    m_kovantaItems = kovanta;
    for (const auto &interface : m_kovantaItems)
        m_kovantaCanCombo->addItem(QString::fromStdString(interface->toString()));
    m_kovantaCanCombo->setEnabled(static_cast<bool>(m_kovantaSystem));
    const auto kovantaSystem = m_kovantaSystem ? m_kovantaSystem(false) : nullptr;
    const auto kovantaBound = kovantaSystem ? kovantaSystem->getCANIf() : nullptr;
    const auto k = std::find(m_kovantaItems.begin(), m_kovantaItems.end(), kovantaBound);
    m_kovantaCanCombo->setCurrentIndex(kovantaBound && k != m_kovantaItems.end() ? int(k - m_kovantaItems.begin()) : -1);

    if (m_vCanInUseNote) {
        QStringList inUse;
        for (const auto &interface : {bound, kovantaBound})
            if (interface && interface->getCanType() == CANInterfaceType::TCP_SIMULATOR) {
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

void CanSetupController::setQuorraSystemSource(QuorraSystemSource source)
{
    m_quorraSystem = std::move(source);
    reloadCanDevices();
}

void CanSetupController::setKovantaSystemSource(KovantaSystemSource source)
{
    m_kovantaSystem = std::move(source);
    reloadCanDevices();
}

void CanSetupController::setKovantaCan()
{
    if (!m_kovantaSystem)
        return;
    const int index = m_kovantaCanCombo ? m_kovantaCanCombo->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(m_kovantaItems.size())) {
        reloadCanDevices();
        return;
    }
    const auto interface = m_kovantaItems[static_cast<std::size_t>(index)];
    const KovantaSystemSource source = m_kovantaSystem;
    auto *registry = &manager();
    const QString name = QString::fromStdString(interface->toString());
    const QString bound = text("kovanta_bound", "The Kovanta system is now bound to %1").arg(name);
    const QString refused =
        text("kovanta_not_bound", "%1 could not be set up for the Kovanta bus; the Kovanta system keeps its interface").arg(name);
    // The system is made (or taken) in the background too: its first use may register with the
    // registry, which scans for interfaces.
    runSetUp([interface, source, registry, bound, refused] {
        const bool ready = interface->getCurrentCanConfig() == CanConfig::KOVANTA
                           || registry->switchCanConfig(interface, CanConfig::KOVANTA);
        const auto system = ready ? source(true) : nullptr;
        if (!system)
            return refused;
        system->forceSetCANInterface(interface);
        return system->getCANIf() == interface ? bound : refused;
    });
}

void CanSetupController::setQuorraCan()
{
    const int index = m_quorraCanCombo ? m_quorraCanCombo->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(m_quorraItems.size())) {
        reloadCanDevices();
        return;
    }
    const auto interface = m_quorraItems[static_cast<std::size_t>(index)];
    const auto system = m_quorraSystem ? m_quorraSystem() : nullptr;
    auto *registry = &manager();
    const QString name = QString::fromStdString(interface->toString());
    const QString bound = text("bound", "The Quorra system is now bound to %1").arg(name);
    const QString refused = text("not_bound", "%1 could not be set up for the Quorra bus; the Quorra system keeps its interface")
                                .arg(name);
    runSetUp([interface, system, registry, bound, refused] {
        const bool ready = interface->getCurrentCanConfig() == CanConfig::QUORRA_BRENNA
                           || registry->switchCanConfig(interface, CanConfig::QUORRA_BRENNA);
        if (!ready || !system)
            return refused;
        system->forceSetCANInterface(interface);
        return bound;
    });
}

void CanSetupController::closeCANSetup()
{
    if (m_close)
        m_close();
}

void CanSetupController::createQuorraVCANInterface()
{
    createVirtualCan(CanConfig::QUORRA_BRENNA);
}
void CanSetupController::createKovantaVCANInterface()
{
    createVirtualCan(CanConfig::KOVANTA);
}

void CanSetupController::createVirtualCan(CanConfig config)
{
    // The registry announces a new interface itself; a failure is told with its reason.
    const QString failed = text("vcan_failed", "The virtual CAN interface vcan0 could not be created: %1");
    runSetUp([registry = &manager(), config, failed] {
        const auto problem = registry->createVirtualCanInterface(config);
        return problem ? failed.arg(QString::fromStdString(*problem)) : QString();
    });
}
void CanSetupController::createQuorraTCPSimulatorCANInterface()
{
    createTcpSimulator(CanConfig::QUORRA_BRENNA, text("quorra_btn", "Quorra/Brenna"));
}
void CanSetupController::createKovantaTCPSimulatorCANInterface()
{
    createTcpSimulator(CanConfig::KOVANTA, text("kovanta_btn", "Kovanta"));
}

void CanSetupController::createTcpSimulator(CanConfig config, const QString &family)
{
    const QString listening = text("tcp_listening", "The TCP simulator for %1 listens on port %2");
    const QString failed = text("tcp_failed", "The TCP simulator for %1 could not be started").arg(family);
    runSetUp([registry = &manager(), config, family, listening, failed] {
        const auto port = registry->createVirtualTCPCanInterface(config);
        return port ? listening.arg(family).arg(*port) : failed;
    });
}

} // namespace gantrel::core::controllers
