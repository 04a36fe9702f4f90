// Every labelled cell of the Brenna diagnosis report against the record field its label names,
// on a unit whose fields each hold a value no other field holds: a cell that shows another
// field's value, or the right value under another label, is seen. Yes/no fields, which cannot
// all differ, are set one at a time.
#include "core/data/brenna/DiagnosisReportSample.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/data/brenna/DiagnosisReportRows.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/riding_behaviour/brenna/SupportSetting.h"
#include "support/core/ShellFixture.h"

#include <QLocale>

using gantrel::arvion::ArvionModule;
using gantrel::core::data::DiagnosisReportInputs;
using gantrel::core::data::DiagnosisReportPDFFile;
using gantrel::core::data::DiagnosisReportRows;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Utilities;
using Cells = DiagnosisReportRows::Cells;
using Live = gantrel::arvion::torvel::properties::LiveDataValues;
namespace sample = gantrel::test::diagnosis_report;

namespace {

// Builds one unit's inputs and one live snapshot from distinct raw values, keeps the expected cell
// texts in plain lists, and compares the two section by section. The section functions of
// DiagnosisReportRows return cells, texts() reduces them to strings in the same order, and
// expectCells() looks up each expected string. A raw value changed in distinctInputs() or
// distinctLive() therefore needs the same change in the list of its section. The last test looks
// for those lists again in the cells of the whole report.
QStringList texts(const Cells& cells)
{
    QStringList out;
    for (const auto& c : cells)
        out << c.text;
    return out;
}

// Each expected text is a cell of the section, once.
void expectCells(const Cells& cells, const QStringList& expected, const char* section)
{
    // The match is on the whole cell, label and spaces included. A count of 1 fails for a missing
    // text as well as for one shown twice. Cells that are not in the expected list are ignored,
    // which lets a test check just part of a section.
    const QStringList shown = texts(cells);
    for (const QString& e : expected)
        EXPECT_EQ(shown.count(e), 1) << section << ": " << e.toStdString()
                                     << "\n  shown: " << shown.join(QStringLiteral(" | ")).toStdString();
}

// Starts from the full sample and overwrites the fields the expected lists rely on, so a field not
// set here keeps its sample value. The numbers are raw record values; where the report scales
// them, the shown value differs from the one written here.
DiagnosisReportInputs distinctInputs()
{
    using M = ArvionModule::MODULE;
    DiagnosisReportInputs in = sample::fullInputs();
    auto& s = in.systemInfo;
    s.torvelVersion = M::ARVION;
    s.bottomBracketVersion = M::BB_BRENNA_G2;
    s.remoteVersion = M::REMOTETZ;
    s.batteryVersion = M::VESSA_250X;
    // The Torvel serial number is set in the production record, the other three in systemInfo. All
    // four are shown padded to ten digits, so 101 reads 0000000101.
    in.production.torvelSerialNumber = 101;
    s.bottomBracketSerialNumber = 102;
    s.remoteSerialNumber = 103;
    s.batterySerialNumber = 104;
    s.torvelSoftwareVersion = 2.21;
    s.bottomBracketSoftwareVersion = 1.31;
    s.remoteSoftwareVersion = 1.41;
    s.batterySoftwareVersion = 3.51;
    // Numeric hardware versions are shown with two decimals (5 reads 5.00), while the battery's is
    // a text and is shown as it stands.
    s.bottomBracketHardwareVersion = 5;
    s.remoteHardwareVersion = 6;
    s.batteryHardwareVersion = QStringLiteral("HW-B9");
    in.statusSoftwareVersion = 2.21;
    in.remoteOem.bikeName = QStringLiteral("Distinct Name");

    auto& c = in.configuration;
    c.shaftOffset = 11;
    // This is the value expected under the label Wheel Length in the configuration section. The
    // bottom bracket section has a cell with the same label, fed by wheelLength further down, so
    // the two must differ (2213 and 2290).
    c.wheelDiameter = 2213;
    // Held in tenths of a percent: 37 is shown as 3.7 %.
    c.wheelLengthAdjustment = 37;
    c.bikeMaxGearRatio = 4;
    c.remoteDirection = 1;
    // Speeds here are raw values times 0.036: 750 gives 27 km/h, and the usage speeds below follow
    // the same scale.
    c.maxBikeSpeed = 750; // 27 km/h
    // The percentage and the raw sensitivity share one cell, "47% (1311)", so a mix-up between the
    // two would show there.
    c.touchSensitivityPercentage = 47;
    c.remoteRawTouchSensitivity = 1311;
    c.maxMotorRpmNoSs = 4567;
    c.defaultSupportLevel = 2;
    // The raw value is four times the percentage shown (440 / 4 = 110). These three levels are
    // expected only in the layout for software 1.95.
    c.maxWattsLevel1 = 440; // 110 %
    c.maxWattsLevel2 = 520; // 130 %
    c.maxWattsLevel3 = 600; // 150 %
    // All four start as off, so that the switch test can turn on one at a time and see exactly one
    // YES.
    c.batteryModeEnabled = c.remoteEnabled = c.logsEnabled = c.v12ConnectorBoxEnabled = false;
    // max power (60..300 W), ramp up, support factor (a torque the report shows as watts), reactivity
    in.ridingBehaviour[0] = {110, 31, 150, 41};
    in.ridingBehaviour[1] = {210, 32, 250, 42};
    in.ridingBehaviour[2] = {290, 33, 350, 43};

    auto& u = in.usage;
    u.totalMileage = 1201;
    u.maxTempPowerBoard = 61;
    u.maxTempControlBoard = 62;
    u.maxTempGearbox = 63;
    u.minTempControlBoard = -13;
    u.averagePower = 4560;      // 456 W
    // Seconds, shown as whole hours: 10805 / 3600 is just over 3.
    u.totalMotorOnTime = 10805; // 3 h
    u.batteryChargeCycles = 77;
    u.maxSpeedWithSupport = 500;     // 18 km/h
    u.maxSpeedWithoutSupport = 1000; // 36 km/h
    u.maxSpeedUnderCommand = 1500;   // 54 km/h
    // The position in the list decides the label: the first entry appears as S/N BB1 and the fifth
    // as S/N BB5.
    u.serialNumberBottomBracket = {7001, 7002, 7003, 7004, 7005};
    in.bottomBracketUsage.totalMileage = 1202;

    // Two records hold a bike serial number. BIKE-T is expected in the whole report and BIKE-B in
    // the bottom bracket section, so taking one for the other is noticed.
    in.oem.bikeSerialNumber = QStringLiteral("BIKE-T");
    // Day and month are both valid either way round, so the expected 07/08/2023 also fixes the
    // order as day first. The two-digit year 23 is shown as 2023.
    in.bottomBracketProduction.productionDay = 7;
    in.bottomBracketProduction.productionMonth = 8;
    in.bottomBracketProduction.productionYear = 23;
    in.bottomBracketOem.keySerialNumber = QStringLiteral("KEY-D");
    in.bottomBracketOem.bikeSerialNumber = QStringLiteral("BIKE-B");
    in.bottomBracketOem.wheelLength = 2290;
    return in;
}

Live distinctLive()
{
    Live l = sample::fullLiveData();
    l.voltageLogic = 12011;
    l.maxRpmMotorSet = 4011;
    l.temperatureControlBoard = 41;
    // Held in tenths, like cadenceUser below: 123 reads 12.3 Nm and 605 reads 60.5 RPM.
    l.torqueUser = 123; // 12.3 Nm
    l.voltagePower = 36011;
    l.torqueMotorSet = 1211;
    l.temperatureGearbox = 42;
    l.cadenceUser = 605; // 60.5 RPM
    l.batterySoc = 81;
    l.powerFactorMotor = 9;
    l.temperaturePowerBoard = 43;
    l.batteryRemainingCapacity = 9011;
    l.supportLevelSet = 3;
    l.temperatureBattery = 44;
    l.bikeSpeed = 1250; // 45 km/h
    l.currentMotor = 5011;
    l.batteryCurrentDelivery = 3011;
    l.torqueMotor = 1511;
    l.rpmsMotor = 3022;
    // A brightness on a scale up to 255: 51 / 255 is 20 %.
    l.lightBrightness = 51; // 20 %
    l.motorOutputPower = 251;
    l.torvelInternalState = ArvionModule::InternalState::OPERATIONAL;
    // These four are not booleans: 0xA5 is shown as OFF or NO and 0x5A as ON or YES. Everything
    // starts as off here, and the flag test switches on one at a time.
    l.batteryDischargeSetState = l.motorOnSet = l.systemActive = l.rainModeActivated = 0xA5;
    l.batteryDischargeState = l.batteryChargeState = false;
    l.bottomBracketDetected = l.remoteDetected = l.batteryDetected = l.v12ConnectorBoxDetected = false;
    return l;
}

// The texts each section shows for distinctInputs() and distinctLive(), in metric units.
QStringList overviewTexts()
{
    // The spaces after the colons count in the comparison. S/N has one space in the Torvel column
    // and two in the others; HW Version has one for the bottom bracket and two for the remote and
    // the battery.
    return QStringList{"Type:  BRENNA ARVION", "Type:  G2",         "Type:  Remote tZ",  "Type:  VESSA 250X",
                       "S/N: 0000000101",      "S/N:  0000000102",  "S/N:  0000000103",  "S/N:  0000000104",
                       "FW Version:  2.21",    "FW Version:  1.31", "FW Version:  1.41", "FW Version:  3.51",
                       "HW Version: 5.00",     "HW Version:  6.00", "HW Version:  HW-B9"};
}

// Uses the same conversion class as the program instead of fixed watt figures. The cells built
// with it therefore check which torque is shown under which label, not the conversion formula
// itself.
QString supportWatts(std::int32_t torque)
{
    return QString::number(gantrel::core::helpers::riding_behaviour::SupportSetting::torqueToPower(torque));
}

QStringList configurationTexts()
{
    const auto watts = supportWatts;
    // AUVEL, MERREN and BRAXO stand for ridingBehaviour[0], [1] and [2]. The cells list the
    // support relation before the ramp up, while the record holds them the other way round: {110,
    // 31, 150, 41} gives 110 W, then the watts for 150, then 31 % and 41 %.
    return QStringList{"Shaft Offset: 11",
                       "Wheel Length: 2213 mm",
                       "Wheel Length Adjustment: 3.7 %",
                       "Max Gear Ratio: 4",
                       "Inverse Remote: YES",
                       "Max Speed: 27 km/h",
                       "Touch sensitivity: 47% (1311)",
                       "Max RPM: 4567",
                       "AUVEL MaxPower: 110 W",
                       "AUVEL Support Relation: " + watts(150) + " W",
                       "AUVEL Ramp Up: 31 %",
                       "AUVEL Reactivity: 41 %",
                       "MERREN MaxPower: 210 W",
                       "MERREN Support Relation: " + watts(250) + " W",
                       "MERREN Ramp Up: 32 %",
                       "MERREN Reactivity: 42 %",
                       "BRAXO MaxPower: 290 W",
                       "BRAXO Support Relation: " + watts(350) + " W",
                       "BRAXO Ramp Up: 33 %",
                       "BRAXO Reactivity: 43 %"};
}

QStringList usageTexts()
{
    // "Average Power:456 W" has no space after its colon, and the exact match depends on that. The
    // two mileages differ by one, 1201 for the bike and 1202 for the bottom bracket, to tell their
    // cells apart.
    return QStringList{"Total Mileage: 1201 km",      "Max Temp Power B: 61 °C",
                       "Average Power:456 W",         "S/N BB1: 0000007001",
                       "Max Temp Control B: 62 °C",   "Max. Speed with support: 18 km/h",
                       "Total ON Time: 3 h",          "S/N BB2: 0000007002",
                       "Min. Temp Control B: -13 °C", "Max. Speed without support: 36 km/h",
                       "Battery Cycles: 77",          "S/N BB3: 0000007003",
                       "Max Temp Gear Box: 63 °C",    "Max. Speed under command: 54 km/h",
                       "Total Mileage BB: 1202 km",   "S/N BB4: 0000007004",
                       "S/N BB5: 0000007005"};
}

QStringList bottomBracketTexts()
{
    return QStringList{"Production Date: 07/08/2023", "Key S/N: KEY-D", "Bike S/N: BIKE-B", "Wheel Length: 2290 mm"};
}

QStringList liveTexts()
{
    // Bike speed has one decimal here (1250 gives 45.0), unlike the whole numbers of the
    // configuration and usage sections. Motor torque has two spaces before its unit.
    return QStringList{"Voltage 12V: 12011 mV",      "Motor set max. RPMs: 4011", "Temp control board: 41 °C",
                       "User torque: 12.3 Nm",       "Voltage 36V: 36011 mV",     "Motor set torque: 1211 mNm",
                       "Temp planetary gear: 42 °C", "User cadence: 60.5 RPM",    "Battery SOC: 81 %",
                       "Motor power factor: 9",      "Temp power board: 43 °C",   "Remaining battery: 9011 mAh",
                       "Support level: 3",           "Temp battery: 44 °C",       "Bike speed: 45.0 km/h",
                       "Torvel State: Operational",  "Motor current: 5011 mA",    "Battery current delivery: 3011 mA",
                       "Motor torque: 1511  mNm",    "Motor RPMs: 3022 RPM",      "Light brightness: 20 %",
                       "Motor power: 251 W"};
}

// Gives each test its own copy of the distinct inputs together with fixed texts and a fixed
// locale, so the expected strings do not depend on the machine.
class DiagnosisReportDistinctRowsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto core = MessageBundle::parse(QByteArray(sample::kCoreTexts));
        // Both sources are given the same parsed sample texts. The lambdas capture core by value,
        // so they remain usable after SetUp has returned.
        Utilities::setBundleSources([core] { return core; }, [core] { return core; });
        // The default locale applies to the whole process. It is fixed because text formatted
        // through a default QLocale would otherwise follow the machine, for example with a decimal
        // comma in 12.3. TearDown puts the system locale back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        ShellFixture::TearDown();
    }
    // Member initialisers run when the fixture object is built, before SetUp, so nothing they call
    // may rely on the bundle sources or the locale set there.
    DiagnosisReportRows::Units units{sample::pageBundle()};
    DiagnosisReportInputs in = distinctInputs();
};

TEST_F(DiagnosisReportDistinctRowsTest, SystemOverviewAndRemote)
{
    // Column by column: Torvel, bottom bracket, remote, battery pack.
    expectCells(DiagnosisReportRows::systemOverview(in), overviewTexts(), "system overview");
    // The column order holds too: each column's values under its own heading.
    const QStringList shown = texts(DiagnosisReportRows::systemOverview(in));
    // The cells run row by row, four to a row from index 5: types at 5 to 8, serial numbers at 9
    // to 12, firmware at 13 to 16. A cell added ahead of them shifts all of these positions.
    EXPECT_EQ(shown.mid(5, 4),
              (QStringList{"Type:  BRENNA ARVION", "Type:  G2", "Type:  Remote tZ", "Type:  VESSA 250X"}));
    EXPECT_EQ(shown.mid(9, 4),
              (QStringList{"S/N: 0000000101", "S/N:  0000000102", "S/N:  0000000103", "S/N:  0000000104"}));
    EXPECT_EQ(shown.mid(13, 4),
              (QStringList{"FW Version:  2.21", "FW Version:  1.31", "FW Version:  1.41", "FW Version:  3.51"}));
    // Starts at 18 and takes three cells: index 17, right after the firmware row, is left out of
    // this check.
    EXPECT_EQ(shown.mid(18, 3), (QStringList{"HW Version: 5.00", "HW Version:  6.00", "HW Version:  HW-B9"}));
    expectCells(DiagnosisReportRows::remote(in), {"Bike Name: Distinct Name"}, "remote");
}

TEST_F(DiagnosisReportDistinctRowsTest, ConfigurationOfCurrentAndOldSoftware)
{
    expectCells(DiagnosisReportRows::configuration(in, units), configurationTexts(), "configuration");
    // A copy with just the version lowered below 2.00, so any difference in the cells comes from
    // the layout chosen for it. The older layout shows the default support level and the three
    // watt levels; level 1 is expected without a percent sign.
    auto old = in;
    old.systemInfo.torvelSoftwareVersion = 1.95;
    expectCells(DiagnosisReportRows::configuration(old, units),
                {"Shaft Offset: 11", "Wheel Length: 2213 mm", "Wheel Length Adjustment: 3.7 %",
                 "Default Support Level: 2", "Max Gear Ratio: 4", "Max Watts L1: 110", "Max Speed: 27 km/h",
                 "Max Watts L2: 130 %", "Max RPM: 4567", "Max Watts L3: 150 %", "Inverse Remote: YES"},
                "configuration of software before 2.00");
}

TEST_F(DiagnosisReportDistinctRowsTest, ConfigurationSwitchesOneAtATime)
{
    using C = gantrel::arvion::torvel::properties::ConfigurationValues;
    // Pairs each label with a pointer to its field, so one loop can set any of the switches and a
    // new one needs just another row.
    const struct
    {
        const char* label;
        std::optional<bool> C::*field;
    } switches[] = {{"Battery Enabled: ", &C::batteryModeEnabled},
                    {"Remote Enabled: ", &C::remoteEnabled},
                    {"Logs Enabled: ", &C::logsEnabled},
                    {"12V Connector Box Enabled: ", &C::v12ConnectorBoxEnabled}};
    for (const auto& on : switches) {
        auto one = in;
        one.configuration.*on.field = true;
        QStringList expected;
        // The addresses tell whether this row is the one switched on. That works because both
        // loops go through the same array by reference; with a copy in either loop no address
        // would match and every expected text would read NO.
        for (const auto& s : switches)
            expected << QString::fromLatin1(s.label) + (&s == &on ? QStringLiteral("YES") : QStringLiteral("NO"));
        expectCells(DiagnosisReportRows::configuration(one, units), expected, on.label);
    }
    // The shared inputs have direction 1, which reads YES; 0 is the other side of the same cell.
    auto inverse = in;
    inverse.configuration.remoteDirection = 0;
    expectCells(DiagnosisReportRows::configuration(inverse, units), {"Inverse Remote: NO"}, "direction 0");
}

TEST_F(DiagnosisReportDistinctRowsTest, BikeUsageAndBottomBracket)
{
    expectCells(DiagnosisReportRows::bikeUsage(in, units), usageTexts(), "bike usage");
    expectCells(DiagnosisReportRows::bottomBracket(in), bottomBracketTexts(), "bottom bracket");
}

TEST_F(DiagnosisReportDistinctRowsTest, LiveDataSnapshot)
{
    expectCells(DiagnosisReportRows::liveData(distinctLive(), units), liveTexts(), "live data");
}

TEST_F(DiagnosisReportDistinctRowsTest, LiveDataFlagsOneAtATime)
{
    // Each flag with its label, its shown texts for on and off, and how to set it on.
    const struct
    {
        const char* label;
        const char* on;
        const char* off;
        void (*set)(Live&);
    } flags[] = {
        {"Battery set discharge: ", "ON", "OFF", +[](Live& l) { l.batteryDischargeSetState = 0x5A; }},
        {"Motor set on: ", "YES", "NO", +[](Live& l) { l.motorOnSet = 0x5A; }},
        {"System active: ", "YES", "NO", +[](Live& l) { l.systemActive = 0x5A; }},
        {"Rain mode activated: ", "YES", "NO", +[](Live& l) { l.rainModeActivated = 0x5A; }},
        {"Battery actual discharge: ", "ON", "OFF", +[](Live& l) { l.batteryDischargeState = true; }},
        {"Battery Charge State: ", "ON", "OFF", +[](Live& l) { l.batteryChargeState = true; }},
        {"BottomBracket Detected: ", "YES", "NO", +[](Live& l) { l.bottomBracketDetected = true; }},
        {"Remote Detected: ", "YES", "NO", +[](Live& l) { l.remoteDetected = true; }},
        {"Battery Detected: ", "YES", "NO", +[](Live& l) { l.batteryDetected = true; }},
        {"12V Connector Box Detected: ", "YES", "NO", +[](Live& l) { l.v12ConnectorBoxDetected = true; }},
    };
    for (const auto& f : flags) {
        // A fresh snapshot for each flag, so that a flag set in an earlier round is not still on
        // in the next.
        Live one = distinctLive();
        f.set(one);
        QStringList expected;
        // Expects all ten flags each time, one on and nine off. A flag wired to the wrong label
        // then fails twice: its own label stays off and another one turns on.
        for (const auto& g : flags)
            expected << QString::fromLatin1(g.label) + QString::fromLatin1(&g == &f ? g.on : g.off);
        expectCells(DiagnosisReportRows::liveData(one, units), expected, f.label);
    }
}

// The report takes each section from the unit it is given, in the units of its settings.
TEST_F(DiagnosisReportDistinctRowsTest, WholeReportCarriesEverySection)
{
    // reportCells() is not handed a Units object, so the units come from the stored preferences.
    // They are set before the cells are built, and 0 in both gives the km and °C texts of the
    // lists.
    auto node = gantrel::core::helpers::Preferences::userNode(gantrel::core::helpers::Preferences::SERVICE_NODE);
    node.putInt("DISTANCE_UNITS", 0);
    node.putInt("TEMP_UNITS", 0);
    const DiagnosisReportPDFFile report(std::make_shared<gantrel::core::settings::Settings>(QStringLiteral("x")));
    const QStringList shown = texts(report.reportCells(std::nullopt, in, distinctLive(), sample::pageBundle()));
    // Being present is enough here, as the sections are joined into one list; the tests above
    // check that a text occurs once in its own section. The extra list adds the bike name and
    // BIKE-T, the serial number that no section test expects.
    for (const QStringList& section : {overviewTexts(), configurationTexts(), usageTexts(), bottomBracketTexts(),
                                       liveTexts(), QStringList{"Bike Name: Distinct Name", "Bike S/N: BIKE-T"}})
        for (const QString& text : section)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
}

} // namespace
