// Every row of the Quorra system report's overview, configuration and riding-behaviour blocks
// against the reading its label names, on a bike whose readings each hold a value no other
// reading holds: a row that shows another reading, or a value under another label, is seen.
// Yes/no readings, which cannot all differ, are set one at a time.
#include "core/ServiceGantrelApp.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/data/quorra/QorSystemReportRows.h"
#include "core/helpers/Preferences.h"
#include "support/core/ShellFixture.h"
#include "utility/TextForms.h"

using gantrel::core::ServiceGantrelApp;
using gantrel::core::data::QorDiagnosisReportPDFFile;
using gantrel::core::data::QorReportExtras;
using gantrel::core::data::QorReportReadings;
using gantrel::core::data::QorSystemReportRows;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::QorLiveData;
using gantrel::core::settings::Settings;
using gantrel::quorra::ModuleType;
using gantrel::utility::TextForms;
using Rows = QorSystemReportRows::Rows;
using Pairs = std::vector<std::pair<QString, QString>>;

namespace {

// The two times in milliseconds lie about three years apart, so their formatted dates differ and a
// swap of motor and display shows.
constexpr qint64 kMotorProduced = 1700000000000;
constexpr qint64 kDisplayProduced = 1600000000000;

// Build-scheme versions (motor, display): major << 24 | minor << 16 | 0x80 << 8 (a release);
// three-part ones: major << 24 | minor << 16 | patch.
constexpr std::uint64_t build(std::uint64_t major, std::uint64_t minor)
{
    // For example, build(2, 6) gives 0x02068000, which the report must show as "2.6" without the
    // release part. A minor above 255 would run into the major's bits.
    return major << 24 | minor << 16 | 0x8000;
}
constexpr std::uint64_t threePart(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
{
    // For example, threePart(2, 8, 5) gives 0x02080005, shown as "2.8.5". The patch has the low 16
    // bits to itself.
    return major << 24 | minor << 16 | patch;
}

// A new value must differ from those here and also from those in distinctExtras(), because several
// blocks mix both sources. When a value changes, the expected texts in the tests below change with
// it.
QorReportReadings distinctReadings()
{
    QorReportReadings r;
    auto& m = r.motor;
    m.serialNumber = QStringLiteral("MOT-SN-1");
    m.deviceType = ModuleType::MOTOR_F4;
    m.fwVersion = build(2, 6);
    m.hwVersion = 17;
    m.productionDate = kMotorProduced;
    m.bikeName = QStringLiteral("Bike Distinct");
    m.bikeSerialNumber = QStringLiteral("BIKE-SN-5");
    // This one is a number while the other serial numbers of the motor are texts. It must appear
    // as "9090", without digit grouping.
    m.oemSerialNumber = 9090;
    m.keySerialNumber = QStringLiteral("KEY-SN-6");
    // The three lists share one index, which picks the row of the riding-behaviour block: index 0
    // gives 310, 111 and 14, the AUVEL row. A list read in another order would mix the rows.
    m.maxWatt = {310, 420, 530};
    m.supportRelationWatts = {111, 222, 333};
    m.reactivityStartup = {14, 25, 36};
    // The factory value and the set value are only 1 mm apart, yet that is enough to tell the two
    // rows from each other.
    m.wheelCircumferenceOEM = 2201;
    m.wheelCircumference = 2202;
    m.wheelCircumferenceMaxAdj = 6;
    m.maxMotorRPMNoSpeedSensor = 4321;
    m.bikeMaxSpeedOEM = 27.5;
    m.bikeMaxSpeed = 25.5;
    // These are optional values, so the chain stores a definite false in each rather than leaving
    // it unset. All of them read NO until a test turns one on.
    m.batteryInstalled = m.enIOT = m.enGearSensor = m.enDigLock = false;
    m.lightInstalled = m.lightDefaultOn = m.enableOverrun = false;
    m.chainringMaxGear = 44;
    m.chainringMinGear = 32;
    m.cassetteMaxGear = 51;
    m.cassetteMinGear = 12;
    m.hubType = gantrel::quorra::motor::GearHubType::ENVIOLO_CITY;
    // The hub's own ratios and the bike's overall ratios are separate pairs with similar labels,
    // so all four numbers differ.
    m.hubMaxGearRatio = 3.8;
    m.hubMinGearRatio = 0.6;
    m.bikeMaxGearRatio = 2.75;
    m.bikeMinGearRatio = 0.45;
    auto& d = r.display;
    d.serialNumber = QStringLiteral("DSP-SN-2");
    d.deviceType = ModuleType::HARTH_HUB;
    // The control type and the control mapping below are two fields shown in two blocks: ROAD
    // appears as "Stavel Control V1" in the display block, and URBAN as "Urban" next to "Control
    // Layout".
    d.controlType = gantrel::quorra::display::Display::ControlType::ROAD;
    d.fwVersion = build(3, 4);
    d.hwVersion = 23;
    d.productionDate = kDisplayProduced;
    d.controlMapping = QorReportReadings::ControlMapping::URBAN;
    d.antDeviceId = 54321;
    r.battery.serialNumber = QStringLiteral("BAT-SN-3");
    r.battery.dischargeRateEvolution = 2.5;
    r.battery.totalEnergyThroughput = 3456.5;
    r.battery.totalCapacityThroughput = 61;
    // The second value is the charge, which the report prints with a percent sign directly after
    // it, "88%".
    r.iot = QorReportReadings::IoT{QStringLiteral("IOT-SN-4"), 88};
    r.torqueSensor.serialNumber = 5550001;
    // The sensor's versions have three parts although they are listed in the drive-unit block next
    // to the motor's two-part ones, so that block needs both ways of formatting.
    r.torqueSensor.firmwareRevision = threePart(2, 8, 5);
    r.torqueSensor.hardwareId = QStringLiteral("TS-HW-7");
    return r;
}

// These values reach the rows by a second path beside the readings. Some blocks need both: the
// motor's hardware version comes from the readings, the battery's from here.
QorReportExtras distinctExtras()
{
    QorReportExtras x;
    x.motorBlFwVersion = build(1, 3);
    x.motorOdometer = 123.4;
    x.displayBlFwVersion = build(1, 5);
    x.batteryFwVersion = threePart(4, 7, 9);
    x.batteryHwVersion = 29;
    x.batteryBlFwVersion = threePart(1, 9, 2);
    x.batteryType = QStringLiteral("BAT-TYPE-8");
    x.torqueSensorBlFwVersion = threePart(1, 2, 3);
    x.torqueSensorDtcCounter = 8;
    x.torqueSensorBtcStatus = QStringLiteral("BTC-OK");
    x.iotFwVersion = threePart(5, 1, 4);
    x.gsFwVersion = threePart(6, 2, 7);
    // This date is already a text and must come through unchanged, unlike the motor and display
    // dates, which are times in milliseconds.
    x.batteryProductionDate = QStringLiteral("2023-05-06");
    x.batteryCellType = QStringLiteral("CELL-21700");
    x.flashState = 4;
    return x;
}

// Every text of a table and the tables nested in it, in the order the report places them.
void collectTexts(const gantrel::core::helpers::pdf::Table& table, QStringList& out)
{
    for (const auto& cell : table.cells()) {
        // A cell that holds a table adds that table's texts at its own place and no text of its
        // own. This keeps a label next to its value however deep the layout nests them.
        if (const auto* nested = cell.nested())
            collectTexts(*nested, out);
        else
            out << cell.textValue();
    }
}

// Each run of texts (a label and its value, or a table row) appears in the table in that order.
void expectRuns(const gantrel::core::helpers::pdf::Table& table, const std::vector<QStringList>& runs, const char* where)
{
    QStringList texts;
    collectTexts(table, texts);
    // Only the presence of each run is checked, not the order of the runs or whether the table
    // holds more. The row tests compare the full lists instead.
    for (const QStringList& run : runs) {
        bool found = false;
        // The window moves one text at a time and stops at the first match. A run longer than the
        // list fails the bound at once and counts as not found.
        for (qsizetype at = 0; !found && at + run.size() <= texts.size(); ++at)
            found = texts.mid(at, run.size()) == run;
        // A missing run does not end the loop, so one pass reports all that are missing, each with
        // the name of its table.
        EXPECT_TRUE(found) << where << ": " << run.join(QStringLiteral(" | ")).toStdString();
    }
}

Pairs pairsOf(const Rows& rows)
{
    // Plain pairs compare with == as a whole list, so a missing, extra or moved row fails just as
    // a wrong value does.
    Pairs out;
    for (const auto& r : rows)
        out.emplace_back(r.label, r.value);
    return out;
}

class QorSystemReportDistinctRowsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::getCoreBundle();
        auto node = Preferences::userNode(Preferences::SERVICE_NODE);
        // The units are stored before Settings is built further down, so the object cannot start
        // out with other units. The expected texts are in km, km/h and mm.
        node.putInt("DISTANCE_UNITS", 0);
        node.putInt("TEMP_UNITS", 0);
        m_settings.emplace(QStringLiteral("x"));
    }
    // The readings and extras are members with initialisers, so each test gets a fresh set and may
    // change it freely.
    QorReportReadings readings = distinctReadings();
    QorReportExtras extras = distinctExtras();
    // It is optional only so that it can be built in SetUp, after the preferences are in place.
    std::optional<Settings> m_settings;
};

TEST_F(QorSystemReportDistinctRowsTest, OverviewGroups)
{
    // The expected date is made with the project's own formatter, so the test does not depend on
    // the machine's time zone. It proves which time is shown, not how a date is written.
    const auto produced = [](qint64 ms) { return TextForms::formatDateTime(ms, TextForms::Pattern::DATE_TO_STRING); };
    // Motor, torque sensor and extras meet in this block, with three firmware or bootloader pairs
    // that look alike. The distinct numbers tell them apart: 2.6 and 1.3 for the motor, 2.8.5 and
    // 1.2.3 for the sensor.
    EXPECT_EQ(pairsOf(QorSystemReportRows::driveUnit(readings, extras, *m_settings)),
              (Pairs{{"SERIAL NUMBER: ", "MOT-SN-1"},
                     {"MOTOR TYPE: ", "Motor F4"},
                     {"FIRMWARE VERSION: ", "2.6"},
                     {"HARDWARE VERSION: ", "17"},
                     {"PRODUCTION DATE: ", produced(kMotorProduced)},
                     {"ODOMETER: ", "123.4 km"},
                     {"BOOTLOADER VERSION: ", "1.3"},
                     {"SENSOR SERIAL NUMBER: ", "5550001"},
                     {"SENSOR FIRMWARE VERSION: ", "2.8.5"},
                     {"SENSOR BOOTLOADER VERSION: ", "1.2.3"},
                     {"SENSOR HARDWARE ID: ", "TS-HW-7"},
                     {"FLASH STATE: ", "4"}}));
    EXPECT_EQ(pairsOf(QorSystemReportRows::display(readings, extras)),
              (Pairs{{"SERIAL NUMBER: ", "DSP-SN-2"},
                     {"TYPE: ", "Harth Hub"},
                     {"CONTROL TYPE: ", "Stavel Control V1"},
                     {"FIRMWARE VERSION: ", "3.4"},
                     {"HARDWARE VERSION: ", "23"},
                     {"PRODUCTION DATE: ", produced(kDisplayProduced)},
                     {"BOOTLOADER VERSION: ", "1.5"}}));
    // Serial number and the three measured totals come from the readings, the other six rows from
    // the extras.
    EXPECT_EQ(pairsOf(QorSystemReportRows::battery(readings, extras)),
              (Pairs{{"SERIAL NUMBER: ", "BAT-SN-3"},
                     {"TYPE: ", "BAT-TYPE-8"},
                     {"FIRMWARE VERSION: ", "4.7.9"},
                     {"HARDWARE VERSION: ", "29"},
                     {"CELL TYPE: ", "CELL-21700"},
                     {"PRODUCTION DATE: ", "2023-05-06"},
                     {"BOOTLOADER VERSION: ", "1.9.2"},
                     {"EVOLUTION OF SELF-DISCHARGING RATES: ", "2.5 %"},
                     {"TOTAL ENERGY THROUGHPUT: ", "3456.5 Wh"},
                     {"TOTAL CAPACITY THROUGHPUT: ", "61 Ah"}}));
    // Both statuses are given before the rows are built, as misc() takes the live data too. None
    // of the expected rows shows the status text itself.
    QorLiveData live;
    live.setIotStatus(QStringLiteral("NORMAL"));
    live.setGsStatus(QStringLiteral("NORMAL"));
    EXPECT_EQ(pairsOf(QorSystemReportRows::misc(readings, extras, live)),
              (Pairs{{"IOT SERIAL NUMBER: ", "IOT-SN-4"},
                     {"IOT FIRMWARE VERSION: ", "5.1.4"},
                     {"IOT SOC: ", "88%"},
                     {"GEAR SENSOR FIRMWARE VERSION: ", "6.2.7"}}));
    EXPECT_EQ(pairsOf(QorSystemReportRows::bike(readings)), (Pairs{{"BIKE NAME: ", "Bike Distinct"},
                                                                   {"BIKE SERIAL NUMBER: ", "BIKE-SN-5"},
                                                                   {"OEM SERIAL NUMBER: ", "9090"},
                                                                   {"KEY SERIAL NUMBER: ", "KEY-SN-6"}}));
}

TEST_F(QorSystemReportDistinctRowsTest, ConfigurationAndRidingBehaviour)
{
    // The list ends with a row whose label and value are each a single space, after 26 real rows.
    // As whole lists are compared, that blank row is part of what must be kept, and so are the two
    // labels without a colon.
    EXPECT_EQ(pairsOf(QorSystemReportRows::configuration(readings, extras, *m_settings)),
              (Pairs{{"Wheel Circumference OEM: ", "2201 mm"},
                     {"Wheel Circumference: ", "2202 mm"},
                     {"Wheel Circumference Max Adjustment: ", "6 %"},
                     {"Bike Max Speed OEM: ", "27.5 km/h"},
                     {"Bike Max Speed: ", "25.5 km/h"},
                     {"Max Motor RPM (No Speed Sensor): ", "4321"},
                     {"Battery Installed: ", "NO"},
                     {"IOT Enabled: ", "NO"},
                     {"Gear Sensor Enabled: ", "NO"},
                     {"Digital Lock Enabled: ", "NO"},
                     {"Light Installed: ", "NO"},
                     {"Light On by Default: ", "NO"},
                     {"Kick Overrun Enabled: ", "NO"},
                     {"Big Chainring: ", "44"},
                     {"Small Chainring: ", "32"},
                     {"Cassette Max: ", "51"},
                     {"Cassette Min: ", "12"},
                     {"Selected Hub: ", "Enviolo CITY"},
                     {"Max Gear Ratio Hub internal: ", "3.8"},
                     {"Min Gear Ratio Hub internal: ", "0.6"},
                     {"Max Gear Ratio: ", "2.75"},
                     {"Min Gear Ratio: ", "0.45"},
                     {"DTC Value Counter: ", "8"},
                     {"BTC Status: ", "BTC-OK"},
                     {"Control Layout", "Urban"},
                     {"ANT+ Code", "54321"},
                     {" ", " "}}));
    // These rows have four columns and no label, so they are compared as arrays: name, power,
    // support and reactivity, each with its unit.
    const auto rows = QorSystemReportRows::ridingBehaviour(readings);
    const std::vector<std::array<QString, 4>> expected{{"AUVEL", "310 WATT", "111 WATT", "14 %"},
                                                       {"MERREN", "420 WATT", "222 WATT", "25 %"},
                                                       {"BRAXO", "530 WATT", "333 WATT", "36 %"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(QorSystemReportDistinctRowsTest, ConfigurationSwitchesOneAtATime)
{
    using M = QorReportReadings::Motor;
    // Pointers to members let one loop set any of the switches. A new switch needs just one more
    // entry here, with the label exactly as the row carries it.
    const std::pair<const char*, std::optional<bool> M::*> switches[] = {
        {"Battery Installed: ", &M::batteryInstalled}, {"IOT Enabled: ", &M::enIOT},
        {"Gear Sensor Enabled: ", &M::enGearSensor},   {"Digital Lock Enabled: ", &M::enDigLock},
        {"Light Installed: ", &M::lightInstalled},     {"Light On by Default: ", &M::lightDefaultOn},
        {"Kick Overrun Enabled: ", &M::enableOverrun}};
    for (const auto& [label, field] : switches) {
        // The copy keeps the fixture's readings all false, so exactly one switch is on in each
        // round.
        auto one = readings;
        one.motor.*field = true;
        const Rows rows = QorSystemReportRows::configuration(one, extras, *m_settings);
        for (const auto& [other, unused] : switches) {
            // Rows are found by their label, so this test does not depend on their position; the
            // order is held by the full list in the test above.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.label == other; });
            // This must stop the test, since the next line reads through the iterator.
            ASSERT_NE(row, rows.end()) << other;
            // Both labels are pointers into the same array, so == compares addresses and is true
            // just for the switch that was set. Seven rounds of seven rows show that no switch
            // moves another's row.
            EXPECT_EQ(row->value, other == label ? "YES" : "NO") << label << " set; " << other;
        }
    }
}

// The report's tables carry each row as built: label and value side by side, for the extra
// values given as the page hands them over.
TEST_F(QorSystemReportDistinctRowsTest, ReportTablesCarryEveryRow)
{
    // The values repeat those of distinctExtras() under the page's keys, except for the status
    // "ON". The integer widths differ on purpose of the check: versions and the counter are
    // 64-bit, the hardware version and flash state 32-bit.
    const QVariantMap extraValues{{"MotorBlFwVersion", qint64(build(1, 3))},
                                  {"MotorOdometer", 123.4},
                                  {"DisplayBlFwVersion", qint64(build(1, 5))},
                                  {"BatteryFwVersion", qint64(threePart(4, 7, 9))},
                                  {"BatteryHwVersion", qint32(29)},
                                  {"BatteryBlFwVersion", qint64(threePart(1, 9, 2))},
                                  {"BatteryType", "BAT-TYPE-8"},
                                  {"TorqueSensorBlFwVersion", qint64(threePart(1, 2, 3))},
                                  {"TorqueSensorDtcCounter", qint64(8)},
                                  {"TorqueSensorBtcStatus", "ON"},
                                  {"IOTFWVersion", qint64(threePart(5, 1, 4))},
                                  {"GSFWVersion", qint64(threePart(6, 2, 7))},
                                  {"BatteryProductionDate", "2023-05-06"},
                                  {"BatteryCellType", "CELL-21700"},
                                  {"FlashState", qint32(4)}};
    // The report gets its own copy of the settings, so nothing it does with them reaches the
    // fixture.
    QorDiagnosisReportPDFFile report(readings, extraValues, std::nullopt, std::make_shared<Settings>(*m_settings));
    QorLiveData live;
    live.setIotStatus(QStringLiteral("NORMAL"));
    live.setGsStatus(QStringLiteral("NORMAL"));
    // The live data is handed over before the overview is generated, since the IoT and gear-sensor
    // rows are expected in it.
    report.setLiveData(live);
    // Labels such as "SERIAL NUMBER: " occur in several groups, so only label and value together
    // identify a row.
    expectRuns(report.generateCustomerSystemOverview(),
               {{"SERIAL NUMBER: ", "MOT-SN-1"},
                {"FIRMWARE VERSION: ", "2.6"},
                {"ODOMETER: ", "123.4 km"},
                {"BOOTLOADER VERSION: ", "1.3"},
                {"SENSOR FIRMWARE VERSION: ", "2.8.5"},
                {"SENSOR BOOTLOADER VERSION: ", "1.2.3"},
                {"FLASH STATE: ", "4"},
                {"SERIAL NUMBER: ", "DSP-SN-2"},
                {"FIRMWARE VERSION: ", "3.4"},
                {"BOOTLOADER VERSION: ", "1.5"},
                {"SERIAL NUMBER: ", "BAT-SN-3"},
                {"TYPE: ", "BAT-TYPE-8"},
                {"FIRMWARE VERSION: ", "4.7.9"},
                {"HARDWARE VERSION: ", "29"},
                {"CELL TYPE: ", "CELL-21700"},
                {"PRODUCTION DATE: ", "2023-05-06"},
                {"BOOTLOADER VERSION: ", "1.9.2"},
                {"IOT SERIAL NUMBER: ", "IOT-SN-4"},
                {"IOT FIRMWARE VERSION: ", "5.1.4"},
                {"IOT SOC: ", "88%"},
                {"GEAR SENSOR FIRMWARE VERSION: ", "6.2.7"},
                {"BIKE NAME: ", "Bike Distinct"},
                {"KEY SERIAL NUMBER: ", "KEY-SN-6"}},
               "system overview");
    expectRuns(report.generateConfigurationView(),
               {{"Wheel Circumference OEM: ", "2201 mm"},
                {"Wheel Circumference: ", "2202 mm"},
                {"Bike Max Speed OEM: ", "27.5 km/h"},
                {"Bike Max Speed: ", "25.5 km/h"},
                {"Cassette Max: ", "51"},
                {"Cassette Min: ", "12"},
                {"Min Gear Ratio: ", "0.45"},
                {"DTC Value Counter: ", "8"},
                {"BTC Status: ", "ON"},
                {"Control Layout", "Urban"},
                {"ANT+ Code", "54321"}},
               "configuration");
    // Each run is a whole row of four cells, which shows that the columns stay together in the
    // table.
    expectRuns(report.generateRidingBehaviourView(),
               {{"AUVEL", "310 WATT", "111 WATT", "14 %"},
                {"MERREN", "420 WATT", "222 WATT", "25 %"},
                {"BRAXO", "530 WATT", "333 WATT", "36 %"}},
               "riding behaviour");
}

} // namespace
