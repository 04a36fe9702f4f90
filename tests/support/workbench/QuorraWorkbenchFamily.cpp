/*
 * Runs a simulated Quorra bike against the program over a classic CAN simulator on TCP. prepare
 * makes the key store, the private deployment file and the CAN registry, and has to come before
 * attach, which starts the simulator and the bike and binds the program's system directly. The
 * torque sensor's access code joins both sides: the program gets it as text in the file, the bike
 * as raw bytes from m_accessCode. isSettled and report read the modules and the visible page, and
 * dropBike and returnBike exchange the bike while the simulator stays.
 */
#include "support/workbench/QuorraWorkbenchFamily.h"

#include "support/workbench/WorkbenchRegistry.h"

#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "core/Page.h"
#include "core/controllers/MainController.h"
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/TcpQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/Secrets.h"

#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>

namespace gantrel::test::workbench {

namespace {

using connectivity::CanConfig;
using connectivity::CANInterfaceType;
using quorra::TcpQuorraBike;

// The simulated modules the program models, by the bike's module names.
std::shared_ptr<gantrel::quorra::QuorraModule> moduleOf(const gantrel::quorra::QorSystem& system, const QString& name)
{
    if (name == QLatin1String("motor"))
        return system.getMotor();
    if (name == QLatin1String("display"))
        return system.getDisplay();
    if (name == QLatin1String("battery"))
        return system.getBattery();
    if (name == QLatin1String("torquesensor"))
        return system.getTorqueSensor();
    if (name == QLatin1String("iot"))
        return system.getIoTDevice();
    if (name == QLatin1String("gearsensor"))
        return system.getGearSensor();
    if (name == QLatin1String("rangeextender"))
        return system.getRangeExtender();
    return nullptr; // the event log and the bootloaders are no modules of their own
}

// The motor's serial as the product information page shows it, when that page is shown.
QLineEdit* shownMotorSerial(core::controllers::MainController& main)
{
    // Null unless the active page is the product information page and its view is loaded. The
    // field belongs to that view, so the pointer is for immediate use and is looked up afresh on
    // each call.
    const auto page = main.getActivePage();
    if (!page || page->controllerClass() != basic::controllers::QorProductInformationDataController::CLASS_NAME
        || !page->loadedView())
        return nullptr;
    return page->loadedView()->findChild<QLineEdit*>(QStringLiteral("lblMotorSN"));
}

} // namespace

QuorraWorkbenchFamily::QuorraWorkbenchFamily() = default;

// Covers a run that ends without detach; after an earlier detach the members are empty and nothing
// is left to do.
QuorraWorkbenchFamily::~QuorraWorkbenchFamily()
{
    detach();
}

QStringList QuorraWorkbenchFamily::faultHelp() const
{
    return TcpQuorraBike::faultHelp();
}

QString QuorraWorkbenchFamily::checkFaults(const QStringList& faults) const
{
    return TcpQuorraBike::checkFaults(faults);
}

bool QuorraWorkbenchFamily::prepare(const QStringList& faults, QString& error)
{
    m_faults = faults;
    // Comes first because nothing else is worth setting up without the key store; on failure no
    // folder or file has been made yet.
    if (!quorra::TestKeyStore::install()) {
        error = QStringLiteral(
            "the made-up Quorra key store could not be made (python3 and the Quorra reference are needed)");
        return false;
    }
    // A private deployment file with values made up for this run: the torque sensor's access
    // code and the password and salt of the local flash-fix records.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        error = QStringLiteral("no temporary folder for the deployment file");
        return false;
    }
    // bounded(256) leaves out its upper limit, so each byte can take any value from 0 to 255.
    for (auto& b : m_accessCode)
        b = static_cast<std::uint8_t>(QRandomGenerator::global()->bounded(256));
    QFile file(m_dir->filePath(QStringLiteral("deployment.properties")));
    // The owner-only permissions are set on the empty file, before any of the values is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = QStringLiteral("the deployment file could not be written: ") + file.errorString();
        return false;
    }
    // The length of 4 is given explicitly, so a zero byte does not end the code early. Bytes 0A FF
    // 00 3C become the eight characters 0AFF003C.
    const QByteArray code = QByteArray(reinterpret_cast<const char*>(m_accessCode.data()), 4).toHex().toUpper();
    file.write(gantrel::quorra::torquesensor::TorqueSensor::ACCESS_CODE_SECRET.toUtf8() + "=" + code + "\n");
    QByteArray password(24, '\0');
    // Letters a to z only, so the value cannot contain an equals sign or a line break that would
    // upset its name=value line. The salt below is made the same way.
    for (char& c : password)
        c = static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
    file.write(utility::Secrets::ARCHIVE_PASSWORD.toUtf8() + "=" + password + "\n");
    QByteArray salt(32, '\0');
    for (char& c : salt)
        c = static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
    file.write(core::process::motorflashfix::LocalFlashReport::SALT_SECRET.toUtf8() + "=" + salt + "\n");
    // Closed before its path is handed over, so that the buffered lines are on disk when the
    // program reads them.
    file.close();
    utility::Secrets::setFilePathForTesting(file.fileName());
    // The flash-fix records of this run stay in its own folder, sealed with its own password.
    core::process::motorflashfix::LocalFlashReport::setUpForTesting(
        {m_dir->filePath(QStringLiteral("flash-records.ini")), m_dir->filePath(QStringLiteral("fh"))}, nullptr);
    // Has to be in place before attach, which takes the simulator from the program's CAN registry.
    installRegistryWithSimulatorOnFreePort();
    return true;
}

bool QuorraWorkbenchFamily::attach(core::controllers::MainController& main, QString& error)
{
    auto& registry = connectivity::CANManager::getInstance();
    registry.createVirtualTCPCanInterface(CanConfig::CLASSIC);
    const auto interfaces = registry.getInterfaces(CANInterfaceType::TCP_SIMULATOR);
    // Null both when the registry lists no simulator and when the first one is of another type;
    // the check below reports the two alike.
    const auto server = interfaces.empty()
                            ? nullptr
                            : std::dynamic_pointer_cast<connectivity::tcp::CANBroadcastServer>(interfaces.front());
    if (!server) {
        error = QStringLiteral("the TCP CAN simulator could not be started");
        return false;
    }
    m_server = server;
    TcpQuorraBike::Options options;
    options.faults = m_faults;
    options.torqueSensorAccessCode = m_accessCode;
    // The bike joins through the simulator's TCP port, so the simulator has to exist first.
    m_bike = std::make_unique<TcpQuorraBike>(server->port(), options);
    if (!m_bike->start()) {
        error = m_bike->error();
        // A bike that failed to start is not kept, so isSettled, report and dropBike treat it as
        // absent. Its error text is taken before it is destroyed.
        m_bike.reset();
        return false;
    }
    // The BASIC edition's system takes UART-to-CAN bridges only: bind it as the CAN set-up does.
    m_system = main.root<gantrel::quorra::QorSystem>();
    m_system->forceSetCANInterface(server);
    return true;
}

bool QuorraWorkbenchFamily::isSettled(core::controllers::MainController& main) const
{
    if (!m_bike)
        return false;
    const auto system = main.root<gantrel::quorra::QorSystem>();
    // Modules silenced by a fault are not in the active list and so are not waited for. Active
    // names the program has no module for, such as the event log, are skipped.
    for (const QString& name : m_bike->activeModules())
        if (const auto module = moduleOf(*system, name); module && !module->isAppConnected())
            return false;
    // The overview shows the motor's serial once it is read; a silent motor has none to show.
    if (!m_bike->activeModules().contains(QStringLiteral("motor")))
        return !main.isAnimationRunning();
    // With an active motor, connected modules are not enough: the product information page has to
    // be in front with the serial filled in, and the window must have come to rest.
    const QLineEdit* serial = shownMotorSerial(main);
    return serial && !serial->text().isEmpty() && !main.isAnimationRunning();
}

QStringList QuorraWorkbenchFamily::report(core::controllers::MainController& main) const
{
    QStringList lines;
    const auto system = main.root<gantrel::quorra::QorSystem>();
    for (const QString& name : TcpQuorraBike::moduleNames()) {
        const bool active = m_bike && m_bike->activeModules().contains(name);
        const auto module = moduleOf(*system, name);
        lines.append(QStringLiteral("module ") + name + QLatin1Char(' ')
                     + (!active  ? QStringLiteral("SILENT")
                        : module ? gantrel::quorra::toString(module->getState())
                                 : QStringLiteral("ON_BUS")));
    }
    const auto page = main.getActivePage();
    lines.append(QStringLiteral("page ") + (page ? page->controllerClass() : QStringLiteral("none")));
    const QLineEdit* serial = shownMotorSerial(main);
    // When the field is not shown, the line is still written with nothing after "serial ", so the
    // report keeps its shape.
    lines.append(QStringLiteral("serial ") + (serial ? serial->text() : QString()));
    return lines;
}

// Only the bike goes; m_server and the system's binding stay, which is what lets returnBike work
// without another attach.
bool QuorraWorkbenchFamily::dropBike()
{
    if (!m_bike)
        return false;
    m_bike->stop();
    m_bike.reset();
    return true;
}

bool QuorraWorkbenchFamily::returnBike(QString& error)
{
    if (!m_server) {
        error = QStringLiteral("the TCP CAN simulator is not running");
        return false;
    }
    if (m_bike)
        return true;
    TcpQuorraBike::Options options;
    options.faults = m_faults;
    // The same code as in attach, because the deployment file written by prepare still holds it; a
    // new one would no longer match what the program reads.
    options.torqueSensorAccessCode = m_accessCode;
    m_bike = std::make_unique<TcpQuorraBike>(m_server->port(), options);
    if (!m_bike->start()) {
        error = m_bike->error();
        m_bike.reset();
        return false;
    }
    return true;
}

void QuorraWorkbenchFamily::detach()
{
    // The bike is stopped while its simulator is still held, then the system is unbound, and our
    // reference to the simulator goes last. Each step tolerates an empty member, so detach also
    // works after a failed attach or a second time.
    if (m_bike)
        m_bike->stop();
    m_bike.reset();
    if (m_system)
        m_system->forceSetCANInterface(nullptr);
    m_system.reset();
    // The program's simulator stays on, as a user leaves it: the program ends it itself.
    m_server.reset();
}

} // namespace gantrel::test::workbench
