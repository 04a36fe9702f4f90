/*
 * Puts a whole simulated bike on a TCP CAN simulator and keeps it sending ride data. start()
 * checks the fault names, then gives each module that is not silenced a client of its own and
 * records the pair in m_modules. Modules that are needed again later also stay in typed members,
 * which are null when the module is silenced. Once all modules are up, a thread calls
 * sendLiveFrames() through those members, so they have to be set before it starts and cleared only
 * after it is joined. stop() keeps to that order and takes the modules down last to first.
 */
#include "support/quorra/TcpQuorraBike.h"

#include "quorra/DeviceRole.h"
#include "quorra/ModuleType.h"
#include "quorra/QorCANMessage.h"
#include "quorra/battery/parameters/BatteryParam.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/rangeextender/parameters/RangeExtenderParam.h"
#include "quorra/VersionUtil.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "support/basic/LogRecords.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedBootloader.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedEventLog.h"
#include "support/quorra/SimulatedGearSensor.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/connectivity/TcpSimulatorClient.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <utility>

namespace gantrel::test::quorra {

namespace {

using gantrel::quorra::DeviceRole;

// A prefix to be followed by a module name, while the three names below are complete faults and
// are compared as a whole.
const QString kSilent = QStringLiteral("silent:");
const QString kLateLog = QStringLiteral("late-log");
const QString kLossyLog = QStringLiteral("lossy-log");
const QString kSilentLog = QStringLiteral("silent-log");

// Two sectors of a few records each, so the log page has something to read and decode.
std::array<QByteArray, 8> logSectors()
{
    using logrecords::recordBytes;
    using logrecords::sectorImage;
    // Entries 2 to 7 stay empty; the event log built in start() is told that its sectors run from
    // 0 to 1.
    std::array<QByteArray, 8> sectors{};
    sectors[0] = sectorImage({recordBytes(0x601100, 1700000000, 120, true, {1, 2, 3, 4, 5, 6}),
                              recordBytes(0x601100, 1700000060, 240, false, {1, 2, 3, 4, 5, 6}),
                              recordBytes(0x300200, 1700000100, 0, true)});
    sectors[1] = sectorImage({recordBytes(0x300200, 1700000200, 500, false),
                              recordBytes(0x601200, 1700000300, 10, true, {7, 0, 0, 0, 0, 0})});
    return sectors;
}

// Little-endian fields of a live frame.
struct Frame
{
    // Bytes in the order they were appended, which is the order in the payload.
    std::vector<std::uint8_t> bytes;
    // Keeps only the low 8 bits of v. Returns the frame itself so calls can be chained on a
    // temporary; read or copy bytes within the same full expression, because the temporary ends
    // with it.
    Frame& u8(int v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Low byte first: 2350 is 0x092E and is appended as 2E 09. Bits above the low 16 are dropped.
    Frame& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Low half first: 20230517 is 0x0134B175 and is appended as 75 B1 34 01.
    Frame& u32(std::uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
};

} // namespace

// The names must match the literals start() passes to silenced(). A name that stands only here
// would pass checkFaults() and yet silence nothing.
const QStringList& TcpQuorraBike::moduleNames()
{
    static const QStringList names{
        QStringLiteral("motor"),         QStringLiteral("display"),  QStringLiteral("battery"),
        QStringLiteral("torquesensor"),  QStringLiteral("iot"),      QStringLiteral("gearsensor"),
        QStringLiteral("rangeextender"), QStringLiteral("eventlog"), QStringLiteral("bootloaders")};
    return names;
}

// Built from the same constants and name list that checkFaults() compares with, so the help and
// the accepted names stay in step.
QStringList TcpQuorraBike::faultHelp()
{
    return {kSilent + QStringLiteral("<module>  the module is left off the bus (")
                + moduleNames().join(QStringLiteral(", ")) + QStringLiteral(")"),
            kLateLog + QStringLiteral("  the event log sends some chunks of every sector after the sector's end"),
            kLossyLog + QStringLiteral("  the event log leaves chunks out of every first burst (sent when asked again)"),
            kSilentLog + QStringLiteral("  the event log answers nothing")};
}

QString TcpQuorraBike::checkFaults(const QStringList& faults)
{
    for (const QString& fault : faults) {
        if (fault == kLateLog || fault == kLossyLog || fault == kSilentLog)
            continue;
        // "silent:battery" leaves "battery" after the prefix, which must be a listed name. A bare
        // "silent:" leaves an empty name and is therefore reported as unknown.
        if (fault.startsWith(kSilent) && moduleNames().contains(fault.mid(kSilent.size())))
            continue;
        return QStringLiteral("unknown fault \"") + fault + QStringLiteral("\"");
    }
    return {};
}

TcpQuorraBike::TcpQuorraBike(std::uint16_t port, Options options) : m_port(port), m_options(std::move(options)) {}

TcpQuorraBike::~TcpQuorraBike()
{
    // Harmless on a bike that never started or was stopped already: there is no thread to join and
    // m_modules is empty.
    stop();
}

// Appends to m_modules without emptying it first, so a running bike has to be stopped before it is
// started again.
bool TcpQuorraBike::start()
{
    // Also clears the message of an earlier failed start.
    m_error = checkFaults(m_options.faults);
    if (!m_error.isEmpty())
        return false;
    const auto silenced = [this](const QString& name) { return m_options.faults.contains(kSilent + name); };
    // Builds one module on a client of its own and starts it when it has start().
    const auto add = [this](const QString& name, auto make) -> bool {
        auto client = TcpSimulatorClient::connect(m_port);
        if (!client) {
            m_error = QStringLiteral("no TCP CAN simulator on port ") + QString::number(m_port);
            return false;
        }
        // make() gets the client as a plain CANif and configures the module before returning it,
        // so the setup is complete before start() is called below.
        auto module = make(std::static_pointer_cast<connectivity::CANif>(client));
        using T = typename decltype(module)::element_type;
        // Stays empty for a module type without stop(); TcpQuorraBike::stop() tests for that
        // before calling it.
        std::function<void()> stop;
        // T depends on the type make() returns, so for a type without the method the branch is
        // discarded instead of failing to compile.
        if constexpr (requires(T & t) { t.stop(); })
            stop = [raw = module.get()] { raw->stop(); };
        if constexpr (requires(T & t) { t.start(); })
            module->start();
        // The raw pointers in both callbacks stay valid because the same Held entry owns the
        // module and the client. As shared_ptr<void> they still destroy the real type.
        m_modules.push_back(Held{name, module, std::move(stop), client, [raw = client.get()] { raw->disconnect(); }});
        return true;
    };

    // Each step below is guarded by ok, so after the first failure no further connection is tried
    // and m_error keeps the message of that failure.
    bool ok = true;
    if (!silenced(QStringLiteral("motor")))
        ok = ok && add(QStringLiteral("motor"), [this](auto end) {
                 SimulatedMotor::Options o;
                 o.fwVersion = m_options.motorFirmware;
                 auto motor = std::make_shared<SimulatedMotor>(end, o);
                 motor->module().enterBootloaderOn(gantrel::quorra::motor::parameters::MotorParam::Go2BL.getId());
                 motor->setProductionData(m_options.motorSerial);
                 motor->setRidingConfiguration();
                 // Kept for the live frames and for moduleOf(); m_modules holds the module only as
                 // void.
                 m_motor = motor;
                 return motor;
             });
    if (!silenced(QStringLiteral("display")))
        ok = ok && add(QStringLiteral("display"), [this](auto end) {
                 SimulatedDisplay::Options o;
                 o.pcbSerial1 = 7569;
                 // A firmware whose event log the tool reads (from 2.4-RC3 on).
                 o.fwVersion = static_cast<std::uint32_t>(gantrel::quorra::VersionUtil::constructVersion(
                     gantrel::quorra::ModuleType::GLIMRA_HUB, QStringLiteral("2.5")));
                 m_display = std::make_shared<SimulatedDisplay>(end, o);
                 // Its pairing: BLE pass key 123456 (two 16-bit pieces) and ANT+ device 4711.
                 using DP = gantrel::quorra::display::parameters::DisplayParameter;
                 const auto pieces = DP::BLE_PASS_KEY.getParams();
                 // Low half first: 123456 & 0xFFFF is 57920 and 123456 >> 16 is 1, as 65536 +
                 // 57920 = 123456.
                 m_display->module().setValue(pieces[0]->getId(), std::string(pieces[0]->getValueMask()),
                                              {123456 & 0xFFFF});
                 m_display->module().setValue(pieces[1]->getId(), std::string(pieces[1]->getValueMask()), {123456 >> 16});
                 const auto* ant = DP::ANT_DEVICE_ID.getParams()[0];
                 m_display->module().setValue(ant->getId(), std::string(ant->getValueMask()), {4711});
                 return m_display;
             });
    if (!silenced(QStringLiteral("battery")))
        ok = ok && add(QStringLiteral("battery"), [this](auto end) {
                 m_battery = std::make_shared<SimulatedBattery>(end);
                 // Made in March 2025 (the serial counts years from 2020) with Samsung cells.
                 m_battery->setSerialNumber({.year = 5, .monthLetter = 'C', .cellOrigin = {'S', 'B'}});
                 m_battery->module().enterBootloaderOn(gantrel::quorra::battery::parameters::BatteryParam::Go2BL.getId());
                 return m_battery;
             });
    if (!silenced(QStringLiteral("torquesensor")))
        ok = ok && add(QStringLiteral("torquesensor"), [this](auto end) {
                 SimulatedTorqueSensor::Options o;
                 // The sensor keeps its options const, so the access code has to be filled in
                 // before construction, unlike the items set afterwards.
                 o.accessCode = m_options.torqueSensorAccessCode;
                 o.entersBootloader = true;
                 m_torqueSensor = std::make_shared<SimulatedTorqueSensor>(end, o);
                 // Its identity: serial number, hardware id "23A01234" and production date.
                 using Item = gantrel::quorra::torquesensor::TSParametersMS::TSParCmdReq;
                 m_torqueSensor->setItem(Item::SERIAL_NUMBER.id(), Frame{}.u32(20230517).bytes);
                 // The text is spread over two items: "23" is the end of HW_ID_2, "A012" is
                 // HW_ID_1 and "34" is the start of HW_ID_2.
                 m_torqueSensor->setItem(Item::HW_ID_1.id(), {'A', '0', '1', '2'});
                 m_torqueSensor->setItem(Item::HW_ID_2.id(), {'3', '4', '2', '3'});
                 m_torqueSensor->setItem(Item::PRODUCTION_DATE.id(), Frame{}.u32(1684300000).bytes);
                 m_torqueSensor->setItem(Item::HARDWARE_REVISION.id(), Frame{}.u32(3).bytes);
                 // Its temperature compensation (BTC on: inhibit set, a table that rises), which the
                 // product page and the calibration read and the calibration writes.
                 for (int i = 0; i < 22; ++i)
                     m_torqueSensor->setItem(Item::dtcLutValue(i).id(),
                                             Frame{}.u32(static_cast<std::uint32_t>(40 + 12 * i)).bytes);
                 // Two bytes, where the other numeric items here have four; a read answers with
                 // just the bytes stored.
                 m_torqueSensor->setItem(Item::DTC_INHIBIT.id(), Frame{}.u16(1).bytes);
                 m_torqueSensor->setItem(Item::DTC_COUNTER.id(), Frame{}.u32(3).bytes);
                 return m_torqueSensor;
             });
    if (!silenced(QStringLiteral("iot")))
        ok = ok && add(QStringLiteral("iot"), [](auto end) {
                 SimulatedIoT::Options o;
                 o.heartBeatPeriod = std::chrono::milliseconds(100);
                 auto iot = std::make_shared<SimulatedIoT>(end, o);
                 iot->setSerial({{{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}, {0xDE, 0xF0}}});
                 iot->setSoc(80);
                 // Not kept in a member: the live frames and moduleOf() do not need this module,
                 // so m_modules alone holds it for the bike.
                 return iot;
             });
    if (!silenced(QStringLiteral("gearsensor")))
        ok = ok && add(QStringLiteral("gearsensor"), [](auto end) { return std::make_shared<SimulatedGearSensor>(end); });
    if (!silenced(QStringLiteral("rangeextender")))
        ok = ok && add(QStringLiteral("rangeextender"), [this](auto end) {
                 m_rangeExtender = std::make_shared<SimulatedRangeExtender>(end);
                 m_rangeExtender->module().enterBootloaderOn(
                     gantrel::quorra::rangeextender::parameters::RangeExtenderParam::Go2BL.getId());
                 return m_rangeExtender;
             });
    if (!silenced(QStringLiteral("eventlog")))
        ok = ok && add(QStringLiteral("eventlog"), [this](auto end) {
                 SimulatedEventLog::Options o;
                 // The range covers exactly the two sectors that logSectors() fills.
                 o.oldest = 0;
                 o.newest = 1;
                 o.sectors = logSectors();
                 // Late and lossy can be combined: they name different chunks (1 and 3 against 0
                 // and 2), so no chunk gets both faults.
                 for (std::uint16_t sector : {std::uint16_t(0), std::uint16_t(1)}) {
                     if (m_options.faults.contains(kLateLog))
                         o.faults[sector].late = {1, 3};
                     if (m_options.faults.contains(kLossyLog))
                         o.faults[sector].dropFromBurst = {0, 2};
                 }
                 // Differs from "silent:eventlog": here the module is connected and listed by
                 // activeModules(), but does not answer.
                 o.silent = m_options.faults.contains(kSilentLog);
                 return std::make_shared<SimulatedEventLog>(end, o);
             });
    if (!silenced(QStringLiteral("bootloaders")))
        for (const DeviceRole role : {DeviceRole::MOTOR, DeviceRole::TS, DeviceRole::BATTERY, DeviceRole::RANGE_EXTENDER})
            ok = ok && add(QStringLiteral("bootloaders"), [this, role](auto end) {
                     // All four bootloaders share one name, so a single fault leaves them all out.
                     SimulatedBootloader::Options o;
                     o.role = role;
                     // moduleOf() finds only modules that already exist, which is why the
                     // bootloaders are added last. With the module silenced, no boot handler is
                     // set. The handler's raw pointer is safe to keep since stop() releases the
                     // bootloaders before the modules they point to.
                     auto bootloader = std::make_shared<SimulatedBootloader>(end, o);
                     // The module beside it leaves its bootloader for its application on a boot command.
                     if (SimulatedQuorraModule* module = moduleOf(role))
                         bootloader->setBootHandler([module] { module->setStatus(0); });
                     return bootloader;
                 });
    // Takes down the modules that did start. stop() leaves m_error alone, so the caller can still
    // read the reason.
    if (!ok) {
        stop();
        return false;
    }
    // Started last, when the typed members are final. They do not change while the thread runs, so
    // it reads them without a lock.
    m_live = std::jthread([this](std::stop_token stopToken) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        for (std::uint32_t cycle = 0; !stopToken.stop_requested(); ++cycle) {
            sendLiveFrames(cycle);
            // A sleep that can be interrupted: nothing notifies wake and the predicate is always
            // false, so it lasts 250 ms unless a stop request ends it early.
            wake.wait_for(lock, stopToken, std::chrono::milliseconds(250), [] { return false; });
        }
    });
    return true;
}

void TcpQuorraBike::sendLiveFrames(std::uint32_t cycle)
{
    using CANID = gantrel::quorra::QorCANMessage::CANID;
    // Converted to int before the subtraction, as unsigned arithmetic would wrap below zero. The
    // pattern repeats every 8 cycles, about 2 seconds, and moves rpm between 2060 and 2130.
    const int wobble = static_cast<int>(cycle % 8) - 4; // -4 .. 3
    const int rpm = 2100 + 10 * wobble;
    if (m_motor) {
        m_motor->sendFrame(CANID::MotorDriveStatus,
                           Frame{}.u16(12500 + 100 * wobble).u16(2350).u16(32000).u16(rpm).bytes);
        // Status "on", support mode 2; charge 76 %, range 54 km, light off, MCU 41 °C, board 38.5 °C.
        m_motor->sendFrame(CANID::MotorStatus1, Frame{}.u8(1 | (2 << 3)).u8(76).u8(54).u8(0).u8(0).u8(41).u16(385).bytes);
        m_motor->sendFrame(CANID::MotorStatus2, Frame{}.u16(352).u16(36120).u16(12040).u8(78).bytes);
        m_motor->sendFrame(CANID::MotorStatus3, Frame{}.u8(3).u8(0).u8(1).u8(0).u8(0).u8(1).u8(1).bytes);
        // Machine states: the torque sensor ACTIVE; the motor asleep until the tool's keep-alive
        // (its bike-state request) wakes it, then ACTIVE, and MOTOR_COMMAND while the tool runs it.
        const int tsState = 1;
        m_motor->sendFrame(
            CANID::MotorStatus4,
            Frame{}.u16(2150 + 5 * wobble).u16(rpm).u8(tsState << 4).u16(215).u8(motorMachineState()).bytes);
        // Carries the same speed value as MotorStatus4 above, so the two frames agree; the last
        // field grows by one per cycle.
        m_motor->sendFrame(CANID::MotorSpeedSensor, Frame{}.u16(2150 + 5 * wobble).u16(400).u32(10000 + cycle).bytes);
    }
    if (m_battery) {
        m_battery->sendFrame(CANID::BattVoltages, Frame{}.u16(36120).u16(36050).u16(3590).u16(3630).bytes);
        m_battery->sendFrame(CANID::BattTemps, Frame{}.u16(2510).u16(2480).u16(2550).u16(2600).bytes);
        // The figures belong together: 10184 is 76 % of 13400, and 76 is also the charge the motor
        // reports in MotorStatus1.
        m_battery->sendFrame(CANID::BattChargeHealth, Frame{}.u8(76).u8(97).u16(124).u16(13400).u16(10184).bytes);
        m_battery->sendFrame(CANID::BattStatus, Frame{}.u8(1).u8(0).u8(0).u8(0).bytes);
        m_battery->sendFrame(CANID::BattDateTime,
                             Frame{}.u32(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch())).bytes);
    }
    if (m_display)
        m_display->sendFrame(CANID::DispStatus, Frame{}.u8(1).u8(128).u8(0).u8(0).u16(16).u16(32).bytes);
    if (m_torqueSensor) {
        // While the tool runs the motor the rider's hands and feet are off: the crank turns at
        // the motor's pace with next to no torque on the pedals.
        const bool commanded = m_motor && motorMachineState() == 5;
        // Commanded, torque is 2 or 3 and cadence 620 to 622; otherwise they swing over 195 to 230
        // and 610 to 680, all in tenths.
        const int torque = commanded ? 2 + static_cast<int>(cycle % 2) : 215 + 5 * wobble;
        const int cadence = commanded ? 620 + static_cast<int>(cycle % 3) : 650 + 10 * wobble;
        m_torqueSensor->sendTorqueCadence(static_cast<std::int16_t>(torque), static_cast<std::int16_t>(cadence));
        m_torqueSensor->sendStatus(Frame{}.u16(312).u16(0).bytes);
    }
}

// The pointer is not owning and is valid only until stop() releases the module.
SimulatedQuorraModule* TcpQuorraBike::moduleOf(gantrel::quorra::DeviceRole role) const
{
    switch (role) {
    case DeviceRole::MOTOR:
        return m_motor ? &m_motor->module() : nullptr;
    case DeviceRole::TS:
        return m_torqueSensor ? &m_torqueSensor->module() : nullptr;
    case DeviceRole::BATTERY:
        return m_battery ? &m_battery->module() : nullptr;
    case DeviceRole::RANGE_EXTENDER:
        return m_rangeExtender ? &m_rangeExtender->module() : nullptr;
    default:
        return nullptr;
    }
}

// Needs m_motor to be set; sendLiveFrames() checks it before both calls.
int TcpQuorraBike::motorMachineState() const
{
    constexpr int DeepSleep = 0, Active = 2, MotorCommand = 5;
    constexpr std::uint32_t SetBikeState = 16;
    // The age of the last test frame decides. With a window of 500 ms, two live cycles, the state
    // falls back soon after the tool stops sending them.
    const auto frames = m_motor->testFrames();
    if (!frames.empty() && SimulatedMotor::Clock::now() - frames.back().at < std::chrono::milliseconds(500))
        return MotorCommand;
    // One bike-state request is enough: the state stays Active for as long as the motor lists it.
    return m_motor->requestsFor(SetBikeState).empty() ? DeepSleep : Active;
}

void TcpQuorraBike::stop()
{
    // Comes first because the thread sends through the modules released below. The request also
    // wakes its wait, so the join does not sit out the 250 ms.
    if (m_live.joinable()) {
        m_live.request_stop();
        m_live.join();
    }
    while (!m_modules.empty()) {
        // Last started goes first. Each module is stopped while its connection is still open, then
        // the client is disconnected, and only then are the references dropped.
        Held held = std::move(m_modules.back());
        m_modules.pop_back();
        if (held.stop)
            held.stop();
        held.disconnect();
        held.module.reset();
        held.client.reset();
    }
    // For modules kept in a member, the reset in the loop did not drop the last reference; these
    // do, and leave the members null for the next start().
    m_motor.reset();
    m_battery.reset();
    m_display.reset();
    m_torqueSensor.reset();
    m_rangeExtender.reset();
}

QStringList TcpQuorraBike::activeModules() const
{
    QStringList names;
    // Follows the start order and names the four bootloaders once. The list is empty after stop()
    // or a failed start().
    for (const Held& held : m_modules)
        if (!names.contains(held.name))
            names.append(held.name);
    return names;
}

} // namespace gantrel::test::quorra
