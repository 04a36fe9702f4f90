/*
 * Runs a simulated Kovanta bike against the program over a TCP CAN simulator and binds the two
 * through the program's own dialog. prepare writes the shared keys and installs the CAN registry,
 * so it has to come before attach, which starts the simulator, then the bike on its port, then
 * selects that simulator in the set-up. isSettled and report only observe the result, while
 * dropBike and returnBike take the bike away and bring it back with the simulator still bound. The
 * cable bootloader's state is shared with a thread of the bike's and guarded by m_cableMutex.
 */
#include "support/workbench/KovantaWorkbenchFamily.h"

#include "connectivity/SerialDevice.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/CanSetupController.h"
#include "core/controllers/MainController.h"
#include "core/controllers/MainWindowDialogs.h"
#include "kovanta/Battery.h"
#include "kovanta/ConnectorBracket.h"
#include "kovanta/DriveUnit.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/KICBootloader.h"
#include "kovanta/KovantaKeys.h"
#include "kovanta/KovantaSystem.h"
#include "kovanta/Remote.h"
#include "kovanta/TorqueSensor.h"
#include "kovanta/VCU.h"
#include "support/kovanta/KovantaTestKeys.h"
#include "support/kovanta/TcpKovantaBike.h"
#include "support/workbench/WorkbenchRegistry.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QMainWindow>

namespace gantrel::test::workbench {

namespace {

using connectivity::CanConfig;
using core::helpers::ProductFamily;
using kovanta::TcpKovantaBike;

// Maps the bike's component names to the program's modules, with null for a name it does not know.
// The pointer is borrowed from the system, so the caller has to hold the system while using it.
gantrel::kovanta::KovantaModule* moduleOf(const gantrel::kovanta::KovantaSystem& system, const QString& name)
{
    if (name == QLatin1String("driveunit"))
        return system.getDriveUnit().get();
    if (name == QLatin1String("torquesensor"))
        return system.getTorqueSensor().get();
    if (name == QLatin1String("battery"))
        return system.getBattery().get();
    if (name == QLatin1String("vcu"))
        return system.getVCU().get();
    if (name == QLatin1String("connectorbracket"))
        return system.getConnectorBracket().get();
    if (name == QLatin1String("remote"))
        return system.getRemote().get();
    if (name == QLatin1String("integrationcable"))
        return system.getIntegrationCable().get();
    return nullptr;
}

// The family chooser's items as the window shows them.
QStringList chooserItems()
{
    QStringList items;
    QMainWindow* stage = core::ServiceGantrelApp::getPrimaryStage();
    const auto* combo = stage ? stage->findChild<QComboBox*>(QStringLiteral("systemFamilyCombo")) : nullptr;
    // With no window or no combo the list stays empty, which isSettled reads as not yet ready.
    if (combo)
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
    return items;
}

} // namespace

KovantaWorkbenchFamily::KovantaWorkbenchFamily() = default;

// Covers a run that ends without detach. A second detach does no harm to the first, because each
// step copes with members that are already empty.
KovantaWorkbenchFamily::~KovantaWorkbenchFamily()
{
    detach();
}

QStringList KovantaWorkbenchFamily::faultHelp() const
{
    return TcpKovantaBike::faultHelp();
}

QString KovantaWorkbenchFamily::checkFaults(const QStringList& faults) const
{
    return TcpKovantaBike::checkFaults(faults);
}

QList<ProductFamily> KovantaWorkbenchFamily::listedFamilies() const
{
    return {ProductFamily::BRENNA, ProductFamily::QUORRA, ProductFamily::KOVANTA};
}

bool KovantaWorkbenchFamily::prepare(const QStringList& faults, QString& error)
{
    m_faults = faults;
    // Kept as a member because QTemporaryDir deletes its folder when destroyed, and the deployment
    // file in it has to outlast this method.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        error = QStringLiteral("no temporary folder for the deployment file");
        return false;
    }
    // Made-up key material for this run, which the program and the simulated bike share.
    QFile file(m_dir->filePath(QStringLiteral("deployment.properties")));
    // Access is narrowed to the owner while the file is still empty, before any key is written to
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = QStringLiteral("the deployment file could not be written: ") + file.errorString();
        return false;
    }
    // The seed is the clock in milliseconds cut to its low 32 bits, so it differs between runs and
    // repeats only after about 49.7 days.
    file.write(KovantaTestKeys(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())).deploymentText());
    // Closing flushes the buffered text, so the file is complete before the program is pointed at
    // it.
    file.close();
    utility::Secrets::setFilePathForTesting(file.fileName());
    gantrel::kovanta::KovantaKeys::resetForTesting();
    installRegistryWithSimulatorOnFreePort();
    return true;
}

bool KovantaWorkbenchFamily::attach(core::controllers::MainController& main, QString& error)
{
    m_server = startSimulator(CanConfig::FD);
    if (!m_server) {
        error = QStringLiteral("the TCP CAN simulator could not be started");
        return false;
    }
    TcpKovantaBike::Options options;
    options.faults = m_faults;
    // The integration cable's serial bootloader (the emulator on a pty pair, which needs python3
    // with its serial module and socat); without them the bike runs without it.
    options.serialBootloaderScript = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/kovanta/kic_bootloader.py");
    // The callback captures this and is called from the bike's thread, so detach has to stop the
    // bike before this object goes away.
    options.cableBootloaderPresence = [this](bool present) { bindCableBootloader(present); };
    m_bike = std::make_unique<TcpKovantaBike>(m_server->port(), options);
    if (!m_bike->start()) {
        // The reason is copied now because the next assignment destroys the bike that holds it. It
        // ends up as a warning if the second try works; if that fails too, the second bike's error
        // is the one returned.
        const QString why = m_bike->error();
        options.serialBootloaderScript.clear();
        m_bike = std::make_unique<TcpKovantaBike>(m_server->port(), options);
        if (!m_bike->start()) {
            error = m_bike->error();
            m_bike.reset();
            return false;
        }
        utility::OutputConsole::toStandardError(QStringLiteral("workbench: ") + why);
    }
    // Bound the way a technician does it: the CAN set-up dialog's Kovanta row, then SET.
    m_system = main.existingRoot<gantrel::kovanta::KovantaSystem>();
    if (auto* dialogs = main.dialogs())
        dialogs->connectivitySetupDialog(); // built on first use, with the set-up's rows
    auto* setup = main.canSetup();
    setup->reloadCanDevices();
    QComboBox* row = setup->canCombo(QStringLiteral("Kovanta"));
    // The row is matched by the simulator's exact display text. findText gives -1 when the text is
    // absent, and a missing row is treated the same way.
    const int index = row ? row->findText(QString::fromStdString(m_server->toString())) : -1;
    if (index < 0) {
        error = QStringLiteral("the CAN set-up dialog's Kovanta row does not offer the TCP simulator");
        return false;
    }
    // The choice has to be in the combo before setCan, which is passed only the name of the row.
    row->setCurrentIndex(index);
    setup->setCan(QStringLiteral("Kovanta"));
    if (m_system && !m_bike->cableBootloaderEnd().isEmpty()) {
        // The bike is already running, so its thread may be in bindCableBootloader at this moment.
        // Until m_kic is set, those calls return without effect, and they still do if the cast
        // gives null because the bootloader is of another type.
        std::lock_guard lock(m_cableMutex);
        m_kic = dynamic_cast<gantrel::kovanta::KICBootloader*>(&m_system->getIntegrationCable()->getBootloader());
        m_cableEnd = m_bike->cableBootloaderEnd();
    }
    return true;
}

// The cable's serial bootloader, while it is there, bound as the device scanner binds a plugged one.
void KovantaWorkbenchFamily::bindCableBootloader(bool present)
{
    std::lock_guard lock(m_cableMutex);
    if (!m_kic)
        return;
    // Acts only on a change: a repeated "present" keeps the device already bound, and a repeated
    // "absent" finds nothing to remove.
    if (present && !m_cableBootloader) {
        m_cableBootloader = std::make_shared<connectivity::SerialDevice>(m_cableEnd, "KIC-SIM",
                                                                         connectivity::USBDeviceType::KIC1_BOOTLOADER);
        m_kic->setSerialDevice(m_cableBootloader);
    } else if (!present && m_cableBootloader) {
        // The bootloader lets go of the device first, and only then is our own reference dropped.
        m_kic->setSerialDevice(nullptr);
        m_cableBootloader.reset();
    }
}

bool KovantaWorkbenchFamily::isSettled(core::controllers::MainController& main) const
{
    const auto system = main.existingRoot<gantrel::kovanta::KovantaSystem>();
    // Remembered even from this const method, so that detach can unbind a system which did not
    // exist yet when attach ran.
    if (system)
        m_system = system;
    // Both sides are compared as CANif pointers: the system has to be on this very simulator, not
    // merely on some interface.
    if (!m_bike || !system || system->getCANIf() != std::static_pointer_cast<connectivity::CANif>(m_server))
        return false;
    // Only components the bike is running are waited for, so one silenced by a fault cannot hold
    // up the run. Names without a module are skipped.
    for (const QString& name : m_bike->activeComponents())
        if (const auto* module = moduleOf(*system, name); module && !module->isAppConnected())
            return false;
    return chooserItems().contains(QStringLiteral("KV1")) && !main.isAnimationRunning();
}

QStringList KovantaWorkbenchFamily::report(core::controllers::MainController& main) const
{
    QStringList lines;
    const auto system = main.existingRoot<gantrel::kovanta::KovantaSystem>();
    for (const QString& name : TcpKovantaBike::componentNames()) {
        const bool active = m_bike && m_bike->activeComponents().contains(name);
        const auto* module = system ? moduleOf(*system, name) : nullptr;
        lines.append(QStringLiteral("module ") + name + QLatin1Char(' ')
                     + (!active  ? QStringLiteral("SILENT")
                        : module ? gantrel::kovanta::toString(module->getState())
                                 : QStringLiteral("NO_SYSTEM")));
    }
    const bool bound = system && m_server
                       && system->getCANIf() == std::static_pointer_cast<connectivity::CANif>(m_server);
    lines.append(QStringLiteral("kovanta-row ") + (bound ? QStringLiteral("BOUND") : QStringLiteral("UNBOUND")));
    lines.append(QStringLiteral("chooser ") + chooserItems().join(QLatin1Char(',')));
    return lines;
}

// The simulator and the program's binding to it stay, so to the program the bus is still there but
// nobody answers. False means there was no bike to drop.
bool KovantaWorkbenchFamily::dropBike()
{
    if (!m_bike)
        return false;
    m_bike->stop();
    m_bike.reset();
    return true;
}

bool KovantaWorkbenchFamily::returnBike(QString& error)
{
    if (!m_server) {
        error = QStringLiteral("the TCP CAN simulator is not running");
        return false;
    }
    if (m_bike)
        return true;
    // The new bike takes the same port, so the binding made in attach still holds. It is started
    // without the serial bootloader script and without the presence callback. A bike that is
    // already running is left alone and counts as success.
    TcpKovantaBike::Options options;
    options.faults = m_faults;
    m_bike = std::make_unique<TcpKovantaBike>(m_server->port(), options);
    if (!m_bike->start()) {
        error = m_bike->error();
        m_bike.reset();
        return false;
    }
    return true;
}

void KovantaWorkbenchFamily::detach()
{
    // Called before the lock below is taken, because it locks the same mutex and std::mutex cannot
    // be locked twice by one thread.
    bindCableBootloader(false);
    {
        std::lock_guard lock(m_cableMutex);
        // Cleared before the bike stops, so a late presence call from its thread returns early
        // instead of binding the cable again. The lock ends with this block, so such a call is not
        // kept waiting during stop.
        m_kic = nullptr;
    }
    if (m_bike)
        m_bike->stop();
    m_bike.reset();
    // The program's system is taken off the simulator before our own reference to the simulator is
    // given up.
    if (m_system)
        m_system->forceSetCANInterface(nullptr);
    m_system.reset();
    // The program's simulator stays on, as a user leaves it: the program ends it itself.
    m_server.reset();
}

} // namespace gantrel::test::workbench
