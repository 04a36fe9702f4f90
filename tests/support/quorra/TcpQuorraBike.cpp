#include "support/quorra/TcpQuorraBike.h"

#include "quorra/DeviceRole.h"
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
#include "support/quorra/TcpSimulatorClient.h"

#include <algorithm>
#include <utility>

namespace gantrel::test::quorra {

namespace {

using gantrel::quorra::DeviceRole;

const QString kSilent = QStringLiteral("silent:");
const QString kLateLog = QStringLiteral("late-log");
const QString kLossyLog = QStringLiteral("lossy-log");
const QString kSilentLog = QStringLiteral("silent-log");

// Two sectors of a few records each, so the log page has something to read and decode.
std::array<QByteArray, 8> logSectors()
{
    using logrecords::recordBytes;
    using logrecords::sectorImage;
    std::array<QByteArray, 8> sectors{};
    sectors[0] = sectorImage({recordBytes(0x601100, 1700000000, 120, true, {1, 2, 3, 4, 5, 6}),
                              recordBytes(0x601100, 1700000060, 240, false, {1, 2, 3, 4, 5, 6}),
                              recordBytes(0x300200, 1700000100, 0, true)});
    sectors[1] = sectorImage({recordBytes(0x300200, 1700000200, 500, false),
                              recordBytes(0x601200, 1700000300, 10, true, {7, 0, 0, 0, 0, 0})});
    return sectors;
}

} // namespace

const QStringList& TcpQuorraBike::moduleNames()
{
    static const QStringList names{
        QStringLiteral("motor"),      QStringLiteral("display"),       QStringLiteral("battery"),
        QStringLiteral("torquesensor"), QStringLiteral("iot"),         QStringLiteral("gearsensor"),
        QStringLiteral("rangeextender"), QStringLiteral("eventlog"),   QStringLiteral("bootloaders")};
    return names;
}

QStringList TcpQuorraBike::faultHelp()
{
    return {kSilent + QStringLiteral("<module>  the module is left off the bus (") + moduleNames().join(QStringLiteral(", "))
                + QStringLiteral(")"),
            kLateLog + QStringLiteral("  the event log sends some chunks of every sector after the sector's end"),
            kLossyLog + QStringLiteral("  the event log leaves chunks out of every first burst (sent when asked again)"),
            kSilentLog + QStringLiteral("  the event log answers nothing")};
}

QString TcpQuorraBike::checkFaults(const QStringList& faults)
{
    for (const QString& fault : faults) {
        if (fault == kLateLog || fault == kLossyLog || fault == kSilentLog)
            continue;
        if (fault.startsWith(kSilent) && moduleNames().contains(fault.mid(kSilent.size())))
            continue;
        return QStringLiteral("unknown fault \"") + fault + QStringLiteral("\"");
    }
    return {};
}

TcpQuorraBike::TcpQuorraBike(std::uint16_t port, Options options) : m_port(port), m_options(std::move(options)) {}

TcpQuorraBike::~TcpQuorraBike() { stop(); }

bool TcpQuorraBike::start()
{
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
        auto module = make(std::static_pointer_cast<connectivity::CANif>(client));
        using T = typename decltype(module)::element_type;
        std::function<void()> stop;
        if constexpr (requires(T& t) { t.stop(); })
            stop = [raw = module.get()] { raw->stop(); };
        if constexpr (requires(T& t) { t.start(); })
            module->start();
        m_modules.push_back(Held{name, module, std::move(stop), client, [raw = client.get()] { raw->disconnect(); }});
        return true;
    };

    bool ok = true;
    if (!silenced(QStringLiteral("motor")))
        ok = ok && add(QStringLiteral("motor"), [this](auto end) {
            SimulatedMotor::Options o;
            o.fwVersion = m_options.motorFirmware;
            auto motor = std::make_shared<SimulatedMotor>(end, o);
            motor->setProductionData(m_options.motorSerial);
            motor->setRidingConfiguration();
            return motor;
        });
    if (!silenced(QStringLiteral("display")))
        ok = ok && add(QStringLiteral("display"), [](auto end) {
            SimulatedDisplay::Options o;
            o.pcbSerial1 = 7569;
            return std::make_shared<SimulatedDisplay>(end, o);
        });
    if (!silenced(QStringLiteral("battery")))
        ok = ok && add(QStringLiteral("battery"), [](auto end) { return std::make_shared<SimulatedBattery>(end); });
    if (!silenced(QStringLiteral("torquesensor")))
        ok = ok && add(QStringLiteral("torquesensor"), [this](auto end) {
            SimulatedTorqueSensor::Options o;
            o.accessCode = m_options.torqueSensorAccessCode;
            return std::make_shared<SimulatedTorqueSensor>(end, o);
        });
    if (!silenced(QStringLiteral("iot")))
        ok = ok && add(QStringLiteral("iot"), [](auto end) {
            SimulatedIoT::Options o;
            o.heartBeatPeriod = std::chrono::milliseconds(100);
            auto iot = std::make_shared<SimulatedIoT>(end, o);
            iot->setSerial({{{0x12, 0x34}, {0x56, 0x78}, {0x9A, 0xBC}, {0xDE, 0xF0}}});
            iot->setSoc(80);
            return iot;
        });
    if (!silenced(QStringLiteral("gearsensor")))
        ok = ok && add(QStringLiteral("gearsensor"), [](auto end) { return std::make_shared<SimulatedGearSensor>(end); });
    if (!silenced(QStringLiteral("rangeextender")))
        ok = ok && add(QStringLiteral("rangeextender"), [](auto end) { return std::make_shared<SimulatedRangeExtender>(end); });
    if (!silenced(QStringLiteral("eventlog")))
        ok = ok && add(QStringLiteral("eventlog"), [this](auto end) {
            SimulatedEventLog::Options o;
            o.oldest = 0;
            o.newest = 1;
            o.sectors = logSectors();
            for (std::uint16_t sector : {std::uint16_t(0), std::uint16_t(1)}) {
                if (m_options.faults.contains(kLateLog))
                    o.faults[sector].late = {1, 3};
                if (m_options.faults.contains(kLossyLog))
                    o.faults[sector].dropFromBurst = {0, 2};
            }
            o.silent = m_options.faults.contains(kSilentLog);
            return std::make_shared<SimulatedEventLog>(end, o);
        });
    if (!silenced(QStringLiteral("bootloaders")))
        for (const DeviceRole role : {DeviceRole::MOTOR, DeviceRole::TS, DeviceRole::BATTERY, DeviceRole::RANGE_EXTENDER})
            ok = ok && add(QStringLiteral("bootloaders"), [role](auto end) {
                SimulatedBootloader::Options o;
                o.role = role;
                return std::make_shared<SimulatedBootloader>(end, o);
            });
    if (!ok)
        stop();
    return ok;
}

void TcpQuorraBike::stop()
{
    while (!m_modules.empty()) {
        Held held = std::move(m_modules.back());
        m_modules.pop_back();
        if (held.stop)
            held.stop();
        held.disconnect();
        held.module.reset();
        held.client.reset();
    }
}

QStringList TcpQuorraBike::activeModules() const
{
    QStringList names;
    for (const Held& held : m_modules)
        if (!names.contains(held.name))
            names.append(held.name);
    return names;
}

} // namespace gantrel::test::quorra
