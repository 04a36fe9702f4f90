// The system report's collection on a simulated bike: the order of restarts, reads and waits,
// the retry after a failed read, the early end without a display, the version gates of the
// request sets, the battery production data, the extra values and the proposed file names.
#include "basic/controllers/quorra/QorSystemReportCollection.h"

#include "connectivity/CANManager.h"
#include "core/data/quorra/QorReportReadings.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/parameters/BatteryParameter.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/eventlog/LogReader.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Writer.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"

#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorSystemReportCollection;
using gq::ModuleState;
using gq::parameters::Value;
using MP = gq::motor::parameters::MotorParameter;
using DP = gq::display::parameters::DisplayParameter;
using BP = gq::battery::parameters::BatteryParameter;
using Module = QorSystemReportCollection::Module;
using namespace std::chrono_literals;

// These names become part of the trace lines, so changing one means changing the expected
// sequences of the tests too. The switch has no default, which lets compilers warn when a new
// enumerator is left out; the "?" only covers values outside the listed ones.
const char* nameOf(Module m)
{
    switch (m) {
    case Module::DISPLAY:
        return "display";
    case Module::MOTOR:
        return "motor";
    case Module::BATTERY:
        return "battery";
    case Module::TORQUE_SENSOR:
        return "ts";
    case Module::IOT:
        return "iot";
    }
    return "?";
}

// Every step of the sequence as one line, in order.
struct Trace
{
    // Guards add() only. The tests read `lines` directly, without the lock, once the call that
    // fills it has returned.
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(std::string line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
};

// Waits that return at once and note what they were asked.
class RecordingWaits : public QorSystemReportCollection::Waits
{
public:
    explicit RecordingWaits(Trace& trace) : m_trace(trace) {}
    // The latch is ignored and no time passes, so the code after a wait goes on with whatever
    // state the module has at that moment. A wait of 1200 ms for the motor is noted as "wait motor
    // 1200".
    void awaitModule(Module module, QorSystemReportCollection::Latch&, std::chrono::milliseconds timeout) override
    {
        m_trace.add(std::string("wait ") + nameOf(module) + " " + std::to_string(timeout.count()));
    }
    // Returning true lets the sequence go on as after a pause that ran its full length. The stop
    // condition passed in is not looked at.
    bool pause(std::chrono::milliseconds duration, const std::function<bool()>&, std::mutex&,
               std::condition_variable&) override
    {
        m_trace.add("pause " + std::to_string(duration.count()));
        return true;
    }

private:
    // Held by reference, so the trace must outlive the waits and the report; the tests declare it
    // before the report for that reason.
    Trace& m_trace;
};

// The real module operations, noted before they run; `failReads` fails that many first reads
// of the motor's main set without asking the motor.
class RecordingReport : public QorSystemReportCollection
{
public:
    // The base is built before m_trace is set, so the waits are given the parameter and not the
    // member. For the same reason latches() is static: it runs before this object's own members
    // exist.
    RecordingReport(Modules modules, Trace& trace, core::auth::AuthRoles role = core::auth::AuthRoles::OEM)
        : QorSystemReportCollection(std::move(modules), latches(), role, nullptr, std::make_shared<RecordingWaits>(trace))
        , m_trace(trace)
    {
    }
    int failReads = 0;

protected:
    // Noting the step before the base call keeps it in the trace even when the base finds no
    // module to restart.
    void restart(Module module) override
    {
        m_trace.add(std::string("restart ") + nameOf(module));
        QorSystemReportCollection::restart(module);
    }
    bool read(Module module, Parameters& set) override
    {
        // The second, one- or three-item reads of the display and the motor hold the bootloader version.
        const auto* reader = set.getReader();
        // A set counts as the main one only if it has a reader and holds neither bootloader
        // version. A set without a reader is therefore noted as "extra" and never uses up a
        // planned failure.
        const bool mainSet = reader && !reader->contains(DP::BL_FW_VERSION) && !reader->contains(MP::BL_FW_VERSION);
        m_trace.add(std::string("read ") + nameOf(module) + (mainSet ? "" : " extra"));
        // The line has already been written, so a failed attempt shows in the trace like any
        // other. With failReads at 1, the first main read of the motor returns false and leaves 0,
        // and the second goes through to the simulated motor.
        if (module == Module::MOTOR && mainSet && failReads > 0) {
            --failReads;
            return false;
        }
        return QorSystemReportCollection::read(module, set);
    }

private:
    // One set of latches serves all reports of this test program. They are static because the base
    // receives their addresses, in the order display, motor, battery, torque sensor.
    static Latches latches()
    {
        static Latch display, motor, battery, ts;
        return {&display, &motor, &battery, &ts};
    }
    Trace& m_trace;
};

// Gives every piece of a set's parameters a value in the simulated module (1 per field), so
// that the whole set reads; specific values are set afterwards.
void fillPieces(test::quorra::SimulatedQuorraModule& module, const gq::parameters::Parameters& set)
{
    for (const auto* parameter : set.getReader()->getParameters())
        for (const auto* piece : parameter->getParams()) {
            // Pieces that already have a value keep it. This protects what buildBike() has set,
            // such as the bike name and the serial numbers, and a piece that occurs in several
            // parameters is filled just once.
            if (module.value(piece->getId()))
                continue;
            const std::string mask(piece->getValueMask());
            std::vector<std::int64_t> values;
            // Each mask character other than the angle brackets stands for one field and gets one
            // value: 'A' for c and s, 1 for the rest. A mask "<cB" would give the two values 'A'
            // and 1.
            for (char c : mask)
                if (c != '<' && c != '>')
                    values.push_back(c == 'c' || c == 's' ? 'A' : 1);
            module.setValue(piece->getId(), mask, values);
        }
}

class QorSystemReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gq::Challenge::global().resetForTesting();
        // A failed assertion in SetUp keeps the test body from running, so no test starts without
        // the keys.
        ASSERT_TRUE(test::quorra::TestKeyStore::install());
        // Month names in the expected dates, such as "01 Mar 2024", depend on the default locale.
        // It is set for the whole process, so TearDown puts the system's one back.
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        // The system goes first because it is bound to the bike's tool end and was given the
        // manager as a raw pointer; neither may disappear under it.
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
        QLocale::setDefault(QLocale::system());
    }

    // Tests name only the fields they change. Designated initializers must follow the declaration
    // order, so moving a field here can break the calls. The default versions lie at the highest
    // motor gate and at the display's gate, so by default the largest request sets are read.
    struct BikeOptions
    {
        bool display = true;
        std::uint32_t motorFw = 0x02058001;
        std::uint32_t displayFw = 0x02000100;
        int batteryType = 1; // VESSA430_S
        std::uint32_t batteryFw = 0x00010203;
        bool battery = true;
        bool iot = true;
    };

    // A bike whose modules answer every parameter the report reads; the system is bound to it
    // once every module on it is in application mode.
    void buildBike(const BikeOptions& o)
    {
        using namespace test::quorra;
        // A test may build several bikes in turn. These pointers would otherwise still point into
        // the previous bike when the new one lacks the module, and answerEverything() takes a
        // non-null pointer to mean that the module is there. m_motor needs no reset, as every bike
        // has a motor.
        m_display = nullptr;
        m_battery = nullptr;
        m_iot = nullptr;
        m_bike = std::make_unique<SimulatedQuorraBike>();
        auto& motor = m_bike->add<SimulatedMotor>(SimulatedMotor::Options{.fwVersion = o.motorFw});
        motor.setProductionData(QStringLiteral("1234567890123456"));
        motor.setTyped(MP::BIKE_NAME, Value{QStringLiteral("Demo")});
        motor.setTyped(MP::BIKE_SN, Value{QStringLiteral("A1")});
        m_motor = &motor;
        if (o.display)
            m_display = &m_bike->add<SimulatedDisplay>(SimulatedDisplay::Options{.fwVersion = o.displayFw});
        if (o.battery) {
            m_battery = &m_bike->add<SimulatedBattery>(
                SimulatedBattery::Options{.fwVersion = o.batteryFw, .typeCode = o.batteryType});
            // These parts form the start of the serial number, "04CL": year 04, month letter C for
            // March, and L for the cell maker. The production date and cell type in the first test
            // come from it.
            m_battery->setSerialNumber({.year = 4, .monthLetter = 'C', .cellOrigin = {'L', 'B'}});
        }
        if (o.iot)
            m_iot = &m_bike->add<SimulatedIoT>(SimulatedIoT::Options{.heartBeatPeriod = 100ms});
        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
        m_system->forceSetCANInterface(m_bike->toolEnd());
        // The modules come up in the background, so the state is polled. Each module left out by
        // the options drops out of the condition, which could otherwise never become true. The
        // torque sensor is not waited for, since no bike here has one.
        ASSERT_TRUE(eventually([&] {
            return m_system->getMotor()->isAppConnected() && (!o.display || m_system->getDisplay()->isAppConnected())
                   && (!o.battery || m_system->getBattery()->isAppConnected())
                   && (!o.iot || m_system->getIoTDevice()->isAppConnected());
        }));
    }

    // All modules of the system are passed on, whether or not the simulated bike carries them; the
    // collection has to tell by their state which ones to read.
    QorSystemReportCollection::Modules modules() const
    {
        return {m_system->getMotor(),        m_system->getDisplay(),   m_system->getBattery(),
                m_system->getTorqueSensor(), m_system->getIoTDevice(), m_system->getGearSensor(),
                m_system->getRangeExtender()};
    }

    // Fills the simulated modules for every set the collection will read.
    void answerEverything(const QorSystemReportCollection& report)
    {
        // The sets depend on the firmware versions of the connected modules, so this has to run
        // after buildBike() and before the first read.
        fillPieces(m_motor->module(), report.generateToReadMotorParameters());
        if (m_display)
            fillPieces(m_display->module(), report.generateToReadDisplayParameters());
        if (m_battery)
            fillPieces(m_battery->module(), report.generateToReadBatteryParameters());
        if (m_iot)
            fillPieces(m_iot->module(), report.generateToReadIoTParameters());
    }

    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
    std::unique_ptr<test::quorra::SimulatedQuorraBike> m_bike;
    std::unique_ptr<connectivity::CANManager> m_manager;
    std::shared_ptr<gq::QorSystem> m_system;
    // This and the three pointers below refer to modules owned by m_bike and are valid only until
    // it is reset or replaced.
    test::quorra::SimulatedMotor* m_motor = nullptr;
    test::quorra::SimulatedDisplay* m_display = nullptr;
    test::quorra::SimulatedBattery* m_battery = nullptr;
    test::quorra::SimulatedIoT* m_iot = nullptr;
};

// The steps every full run begins with, before the first read. The display is restarted once, the
// battery, motor and torque sensor twice each. The waits and the pause add up to 17270 ms, which
// the recording waits don't spend.
const std::vector<std::string> kRestartPhase = {
    "restart display", "wait display 500", "wait display 6000", "wait ts 1200",  "restart battery", "wait battery 10",
    "restart battery", "wait battery 10",  "restart motor",     "wait motor 10", "restart motor",   "wait motor 10",
    "wait motor 1500", "restart ts",       "wait ts 30",        "restart ts",    "pause 5000",      "wait ts 3000"};

// The first list is taken by value, so the shared kRestartPhase is copied and stays unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(QorSystemReportTest, RestartsWaitsAndReadsInTheirOrderAndFillsTheExtraValues)
{
    buildBike({});
    Trace trace;
    RecordingReport report(modules(), trace);
    answerEverything(report);

    report.collect();

    // The torque sensor is not on this bike: its wait runs out and it is not read.
    const std::vector<std::string> expected =
        concat(kRestartPhase, {"read display", "read display extra", "read motor", "read motor extra", "wait ts 2000",
                               "read battery", "read iot", "wait motor 1200", "wait motor 1200", "wait motor 1200"});
    // The whole list is compared, so an added, missing or moved step fails. The three motor waits
    // at the end belong to the live-data snapshot: collect() takes it after the reads, while
    // readSystemParameters() alone ends without them.
    EXPECT_EQ(trace.lines, expected);

    const QVariantMap extra = report.extraData();
    EXPECT_EQ(extra.value("MotorBlFwVersion").toLongLong(), 0x00010100);
    EXPECT_DOUBLE_EQ(extra.value("MotorOdometer").toDouble(), 123.4);
    EXPECT_EQ(extra.value("FlashState").toInt(), 1); // INTACT, the simulated GantrelVar2
    EXPECT_EQ(extra.value("BatteryType").toString(), QStringLiteral("Vessa430S"));
    EXPECT_EQ(extra.value("BatteryFwVersion").toLongLong(), 0x00010203);
    EXPECT_EQ(extra.value("BatteryCellType").toString(), QStringLiteral("LG Zelle"));
    EXPECT_EQ(extra.value("BatteryProductionDate").toString(), QStringLiteral("01 Mar 2024")); // VESSA430_S: day 1
    // The test is for the key itself: a sensor that was not read must leave no entry at all, not
    // an empty or zero one.
    EXPECT_FALSE(extra.contains("TorqueSensorBlFwVersion"));
    EXPECT_FALSE(extra.contains("TorqueSensorBtcStatus"));
    // The decoded production data must also reach the battery module itself. It holds only year
    // and month; the day appears just in the text of the extra values.
    const auto* cell = m_system->getBattery().get();
    EXPECT_EQ(cell->getBatteryCellType(), gq::battery::BatteryCellType::LG);
    EXPECT_EQ(cell->getBatteryProductionDate(), (gq::battery::Battery::BatteryProductionDate{2024, 3}));

    const core::data::QorReportReadings readings = report.readings();
    EXPECT_EQ(readings.motor.serialNumber, QStringLiteral("1234567890123456"));
    EXPECT_EQ(readings.motor.bikeName, QStringLiteral("Demo"));
    // With value_or, a speed that was not read shows up as a plain mismatch, 0 against 25, instead
    // of an access to an empty optional.
    EXPECT_DOUBLE_EQ(readings.motor.bikeMaxSpeed.value_or(0), 25.0);
    EXPECT_TRUE(readings.display.serialNumber.has_value());
    EXPECT_TRUE(readings.battery.serialNumber.value_or(QString()).startsWith(QStringLiteral("04CL")));
    ASSERT_TRUE(readings.iot.has_value());
    EXPECT_TRUE(readings.iot->soc.has_value());
    // A display below the event log's first firmware: no log.
    EXPECT_FALSE(report.logMemory().has_value());
    EXPECT_EQ(QorSystemReportCollection::proposedFileName(QDate(2025, 1, 5), report.bikeName(), report.bikeSerialNumber()),
              QStringLiteral("250105_VELKO_Quorra_Demo_A1_system_report"));
}

TEST_F(QorSystemReportTest, AFailedMotorReadIsRetriedAfterOneMoreRestart)
{
    buildBike({.battery = false, .iot = false});
    Trace trace;
    RecordingReport report(modules(), trace);
    answerEverything(report);
    report.failReads = 1;

    report.readSystemParameters();

    // After the failure there is one motor restart with two waits, then the main set is read
    // again, and the extra set only once that has worked. The battery is not on this bike, so the
    // sequence ends with its wait running out.
    const std::vector<std::string> expected = concat(
        kRestartPhase, {"read display", "read display extra", "read motor", "restart motor", "wait motor 50",
                        "wait motor 2000", "read motor", "read motor extra", "wait ts 2000", "wait battery 2500"});
    EXPECT_EQ(trace.lines, expected);
    EXPECT_TRUE(report.readings().motor.serialNumber.has_value());
}

TEST_F(QorSystemReportTest, WithoutADisplayInApplicationModeTheSequenceEndsAfterItsWait)
{
    buildBike({.display = false});
    Trace trace;
    RecordingReport report(modules(), trace);

    report.readSystemParameters();

    // The motor, battery and IoT device are on this bike and connected, yet none of them is read.
    // That is also why the test needs no answerEverything().
    EXPECT_EQ(trace.lines, concat(kRestartPhase, {"wait display 2000"}));
    EXPECT_TRUE(report.extraData().isEmpty());
}

TEST_F(QorSystemReportTest, AStopFailsThePauseAndTheCollectionEndsThere)
{
    Trace trace;
    // No modules at all: nothing answers, every wait is asked for.
    RecordingReport report({}, trace);
    report.requestStop();
    EXPECT_THROW(report.readSystemParameters(), std::exception);
    // All seven restarts are noted even without modules, since the line is written before the base
    // call. The list breaks off ahead of "pause 5000": RecordingWaits would have noted a pause, so
    // the stop takes effect before one is asked for.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"restart display", "restart battery", "restart battery",
                                                     "restart motor", "restart motor", "restart ts", "restart ts"}));
}

TEST_F(QorSystemReportTest, RequestSetsFollowTheModulesVersionGates)
{
    struct Case
    {
        std::uint32_t motorFw;
        std::uint32_t displayFw;
        int batteryType;
        std::size_t motorItems;
        bool overrun;
        std::size_t displayItems;
        std::size_t batteryItems;
    };
    // From row to row the motor's count shows what each gate adds: 36 to 45 is nine items at
    // 0x010780FF, then one more each for the gear sensor flag, 0x0200807E and 0x02058001. The row
    // with 0x02058000 stays at 47 and so pins the last gate from below. The display goes from 7 to
    // 9 items.
    const Case cases[] = {
        // One below and at each motor gate: gear values, LightDefaultOn, EnableOverrun; a VESSA430_S
        // battery reads three items, a VESSA480_C seven; the display's gate is 2.0-RC1.
        {0x010780FE, 0x020000FF, 1, 36, false, 7, 3}, {0x010780FF, 0x02000100, 1, 45, false, 9, 3},
        {0x0200807D, 0x02000100, 7, 46, false, 9, 7}, // above 2.0-RC1: EnGearSensor
        {0x0200807E, 0x02000100, 7, 47, false, 9, 7}, {0x02058000, 0x02000100, 7, 47, false, 9, 7},
        {0x02058001, 0x02000100, 7, 48, true, 9, 7},
    };
    for (const Case& c : cases) {
        buildBike({.motorFw = c.motorFw, .displayFw = c.displayFw, .batteryType = c.batteryType, .iot = false});
        Trace trace;
        RecordingReport report(modules(), trace);
        const auto motor = report.generateToReadMotorParameters();
        EXPECT_EQ(motor.getReader()->size(), c.motorItems) << std::hex << c.motorFw;
        EXPECT_EQ(motor.getReader()->contains(MP::ENABLE_OVERRUN), c.overrun) << std::hex << c.motorFw;
        const auto display = report.generateToReadDisplayParameters();
        EXPECT_EQ(display.getReader()->size(), c.displayItems) << std::hex << c.displayFw;
        EXPECT_EQ(display.getReader()->contains(DP::ANT_DEVICE_ID), c.displayItems == 9);
        EXPECT_EQ(report.generateToReadBatteryParameters().getReader()->size(), c.batteryItems) << c.batteryType;
        // The next buildBike() replaces the bike before the system. Without this reset the old
        // bike would be destroyed while the old system is still bound to it.
        m_system.reset();
        m_bike.reset();
    }
    // The gear sensor's flag at its own gate, 2.0-RC1.
    buildBike({.motorFw = 0x020000FF, .iot = false});
    {
        Trace trace;
        RecordingReport report(modules(), trace);
        // 0x020000FF is one below 0x02000100, so the flag must be missing here; the 46 items of
        // the third case above include it.
        EXPECT_FALSE(report.generateToReadMotorParameters().getReader()->contains(MP::ENABLE_GEAR_SENSOR));
    }
}

TEST_F(QorSystemReportTest, ABatteryBelowItsSetVersionIsNotReadButStillDescribed)
{
    for (const std::uint32_t fw : {0x00010014u, 0x00010015u}) { // 0.1.20, 0.1.21
        buildBike({.display = true, .batteryFw = fw, .iot = false});
        Trace trace;
        RecordingReport report(modules(), trace);
        answerEverything(report);
        report.readSystemParameters();
        const bool read = std::find(trace.lines.begin(), trace.lines.end(), "read battery") != trace.lines.end();
        // The two versions are neighbours, 0x14 and 0x15, so the check fixes the exact limit: the
        // higher one is the first whose parameters are read.
        EXPECT_EQ(read, fw == 0x00010015u) << std::hex << fw;
        const QVariantMap extra = report.extraData();
        EXPECT_EQ(extra.value("BatteryFwVersion").toLongLong(), fw);
        EXPECT_TRUE(extra.contains("BatteryHwVersion"));
        EXPECT_EQ(extra.value("BatteryType").toString(), QStringLiteral("Vessa430S"));
        // The type and the versions are known without reading parameters and so appear for both
        // batteries. The cell type comes from the serial number and is present only in the second
        // pass.
        EXPECT_EQ(extra.contains("BatteryCellType"), read); // production data only from a read serial number
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorSystemReportTest, TheEventLogIsReadOnlyForNonBasicRolesFromItsFirstDisplayFirmware)
{
    struct Case
    {
        core::auth::AuthRoles role;
        std::uint32_t displayFw;
        bool read;
    };
    // 2.4-RC3 in the display's packing.
    const auto first = static_cast<std::uint32_t>(gq::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION);
    // Each of the first two rows breaks just one condition: the role at a sufficient firmware,
    // then the firmware, one below the first, with a sufficient role. Only the third row meets
    // both.
    const Case cases[] = {{core::auth::AuthRoles::BASIC, first, false},
                          {core::auth::AuthRoles::VELKO_SERVICE, first - 1, false},
                          {core::auth::AuthRoles::VELKO_SERVICE, first, true}};
    for (const Case& c : cases) {
        buildBike({.displayFw = c.displayFw, .battery = false, .iot = false});
        Trace trace;
        // An empty log still counts as read. Only the missing optional says that the log was not
        // asked for, so the check is for has_value() and not for entries.
        RecordingReport report(modules(), trace, c.role);
        // Nothing on this bike answers the log requests: the list read stays empty.
        EXPECT_EQ(report.readEventLog().has_value(), c.read) << std::hex << c.displayFw;
        m_system.reset();
        m_bike.reset();
    }
}

TEST(QorSystemReportTexts, BatteryProductionFromTheSerialNumber)
{
    QLocale::setDefault(QLocale::c());
    using Cell = gq::battery::BatteryCellType;
    struct Case
    {
        const char* serial;
        std::optional<int> day;
        bool decoded;
        Cell cell;
        const char* date; // nullptr: no date
    };
    // The first two digits count from 2020, the letter gives the month with A as January, and the
    // fourth character is the cell maker. "23LP9" with day 31 is thus 31 December 2043 with
    // Panasonic cells. Without a day the first of the month is used, and an unknown maker letter
    // gives NA but keeps the date. Four characters are the minimum.
    const Case cases[] = {
        {"04CL12345", 7, true, Cell::LG, "07 Mar 2024"},
        {"04CX12345", 7, true, Cell::NA, "07 Mar 2024"},
        {"04CS", std::nullopt, true, Cell::SAMSUNG, "01 Mar 2024"},
        {"23LP9", 31, true, Cell::PANASONIC, "31 Dec 2043"},
        {"04BB", 30, true, Cell::BAK, nullptr}, // no 30 February
        {"04MB", 1, true, Cell::BAK, nullptr},  // month 13
        {"0XCL", 1, true, Cell::LG, nullptr},   // year not a number
        {"04C", 1, false, Cell::NA, nullptr},   // too short
    };
    for (const Case& c : cases) {
        const auto production = QorSystemReportCollection::decodeBatteryProduction(QLatin1String(c.serial), c.day);
        ASSERT_EQ(production.has_value(), c.decoded) << c.serial;
        if (!production)
            continue;
        EXPECT_EQ(production->cellType, c.cell) << c.serial;
        // An impossible date clears only the date text. The cell type is still expected, as for
        // "04MB", where month 13 leaves BAK in place.
        EXPECT_EQ(production->dateText, c.date ? std::optional<QString>(QLatin1String(c.date)) : std::nullopt)
            << c.serial;
    }
    QLocale::setDefault(QLocale::system());
}

TEST(QorSystemReportTexts, ProposedFileNamesAndTheSuffix)
{
    const QDate day(2025, 1, 5);
    struct Name
    {
        std::optional<QString> bike, serial;
        const char* expected;
    };
    // A part that is empty or missing is dropped along with its separator. Slashes, backslashes,
    // line breaks and the null character each become one underscore, while dots, spaces and
    // accented letters stay. In the last row the null character turns into an underscore between
    // two separators, hence the three in a row.
    const Name names[] = {
        {QStringLiteral("Demo"), QStringLiteral("A1"), "250105_VELKO_Quorra_Demo_A1_system_report"},
        {QString(), QString(), "250105_VELKO_Quorra_system_report"},
        {std::nullopt, QStringLiteral("A1"), "250105_VELKO_Quorra_A1_system_report"},
        {QStringLiteral("../etc/x"), QStringLiteral("a\\b\nc"), "250105_VELKO_Quorra_.._etc_x_a_b_c_system_report"},
        {QStringLiteral("Dé mo"), QString(QChar(0)), "250105_VELKO_Quorra_Dé mo___system_report"},
    };
    for (const Name& n : names)
        EXPECT_EQ(QorSystemReportCollection::proposedFileName(day, n.bike, n.serial), QString::fromUtf8(n.expected));

    struct Suffix
    {
        const char* typed;
        const char* written;
        bool appended;
    };
    // The comparison is case-sensitive: "report.PDF" does not count as having the suffix and
    // becomes "report.PDF.pdf". The flag tells the caller that the written name differs from the
    // typed one.
    for (const Suffix& s : {Suffix{"/r/report", "/r/report.pdf", true}, Suffix{"/r/report.pdf", "/r/report.pdf", false},
                            Suffix{"/r/report.PDF", "/r/report.PDF.pdf", true}}) {
        bool appended = false;
        EXPECT_EQ(QorSystemReportCollection::withPdfSuffix(QLatin1String(s.typed), &appended), QLatin1String(s.written));
        EXPECT_EQ(appended, s.appended) << s.typed;
    }
}

} // namespace
} // namespace gantrel::test
