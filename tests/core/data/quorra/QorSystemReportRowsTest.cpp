// The texts of the Quorra system report's blocks, built from readings, extra values and a
// live-data snapshot, and the layout decisions that depend on them.
#include "core/ServiceGantrelApp.h"
#include "core/data/quorra/ExtraValueTypeError.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/data/quorra/QorSystemReportRows.h"
#include "core/helpers/Preferences.h"
#include "support/core/ShellFixture.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::core::auth::User;
using gantrel::core::data::ExtraValueTypeError;
using gantrel::core::data::QorDiagnosisReportPDFFile;
using gantrel::core::data::QorReportExtras;
using gantrel::core::data::QorReportLogRecord;
using gantrel::core::data::QorReportReadings;
using gantrel::core::data::QorSystemReportRows;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::QorLiveData;
using gantrel::core::settings::Settings;
using Rows = QorSystemReportRows::Rows;

namespace {

QStringList labels(const Rows& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.label;
    return out;
}

QString valueOf(const Rows& rows, const QString& label)
{
    for (const auto& r : rows)
        if (r.label == label)
            return r.value;
    ADD_FAILURE() << "no row " << label.toStdString();
    return QString();
}

} // namespace

class QorSystemReportRowsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::getCoreBundle();
    }
    // Settings with distances/speeds and temperatures in the given systems.
    Settings settings(bool imperialDistance, bool fahrenheit)
    {
        auto node = Preferences::userNode(Preferences::SERVICE_NODE);
        node.putInt("DISTANCE_UNITS", imperialDistance ? 1 : 0);
        node.putInt("TEMP_UNITS", fahrenheit ? 1 : 0);
        return Settings(QStringLiteral("x"));
    }
};

TEST_F(QorSystemReportRowsTest, ConfigurationValueRules)
{
    QorReportReadings r;
    r.motor.wheelCircumference = 2290;
    r.motor.wheelCircumferenceMaxAdj = 5;
    r.motor.enIOT = false;
    r.motor.enDigLock = true;
    r.motor.chainringMaxGear = 0;
    r.motor.chainringMinGear = 34;
    r.motor.hubType = gantrel::quorra::motor::GearHubType::ENVIOLO_CITY;
    r.motor.hubMaxGearRatio = 0.0;
    r.motor.hubMinGearRatio = 1.0;
    r.motor.bikeMaxGearRatio = 2.75;
    r.display.controlMapping = QorReportReadings::ControlMapping::NA;
    r.display.antDeviceId = 12345;
    QorReportExtras x;
    x.torqueSensorDtcCounter = 7;
    x.torqueSensorBtcStatus = QStringLiteral("NA");
    const Rows rows = QorSystemReportRows::configuration(r, x, settings(false, false));
    struct Case
    {
        const char* label;
        const char* value;
    };
    for (const Case& c :
         {Case{"Wheel Circumference: ", "2290 mm"}, Case{"Wheel Circumference Max Adjustment: ", "5 %"},
          Case{"Wheel Circumference OEM: ", "NA"}, Case{"IOT Enabled: ", "NO"}, Case{"Gear Sensor Enabled: ", "NA"},
          Case{"Digital Lock Enabled: ", "YES"}, Case{"Big Chainring: ", "NA"}, Case{"Small Chainring: ", "34"},
          Case{"Selected Hub: ", "Enviolo CITY"}, Case{"Max Gear Ratio Hub internal: ", "NA"},
          Case{"Min Gear Ratio Hub internal: ", "1.0"}, Case{"Max Gear Ratio: ", "2.75"}, Case{"DTC Value Counter: ", "7"},
          Case{"BTC Status: ", "NA"}, Case{"Control Layout", "N/A"}, Case{"ANT+ Code", "12345"}})
        EXPECT_EQ(valueOf(rows, c.label), c.value) << c.label;

    r.display.controlMapping = QorReportReadings::ControlMapping::FERROW;
    EXPECT_EQ(valueOf(QorSystemReportRows::configuration(r, x, settings(false, false)), "Control Layout"),
              "Mountainbike");
    r.display.controlMapping.reset();
    EXPECT_EQ(valueOf(QorSystemReportRows::configuration(r, x, settings(false, false)), "Control Layout"), "NA");
}

TEST_F(QorSystemReportRowsTest, ConfigurationWithNothingReadStillHasNineRows)
{
    const Rows rows = QorSystemReportRows::configuration({}, {}, settings(false, false));
    ASSERT_EQ(rows.size(), 27u);
    int na = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        na += rows[i].value == "NA";
        EXPECT_EQ(rows[i].labelPaddingLeft, i % 3 == 0 ? 5 : 2) << i;
    }
    EXPECT_EQ(na, 26); // 24 parameters and the two absent extra values
    EXPECT_EQ(rows.back(), (QorSystemReportRows::Row{" ", " ", 2}));
    EXPECT_EQ(rows[0].label, "Wheel Circumference OEM: ");
    EXPECT_EQ(rows[24].label, "Control Layout");
}

TEST_F(QorSystemReportRowsTest, SpeedsAndOdometerFollowTheUnitSystem)
{
    QorReportReadings r;
    r.motor.bikeMaxSpeed = 25.0;
    QorReportExtras x;
    x.motorOdometer = 100.0;
    const Settings metric = settings(false, false);
    EXPECT_EQ(valueOf(QorSystemReportRows::configuration(r, x, metric), "Bike Max Speed: "), "25.0 km/h");
    EXPECT_EQ(valueOf(QorSystemReportRows::driveUnit(r, x, metric), "ODOMETER: "), "100.0 km");
    const Settings imperial = settings(true, false);
    const QString speed = valueOf(QorSystemReportRows::configuration(r, x, imperial), "Bike Max Speed: ");
    // The metric figure in parentheses is the rounded imperial figure converted back.
    EXPECT_EQ(speed, "15.5 miles/h(24.9 km/h)");
    EXPECT_EQ(valueOf(QorSystemReportRows::driveUnit(r, x, imperial), "ODOMETER: "), "62.1 Miles(99.9 km)");
}

TEST_F(QorSystemReportRowsTest, OverviewGroupsAndTheirOptionalRows)
{
    QorReportReadings r;
    QorReportExtras x;
    const Settings s = settings(false, false);
    // Nothing read: fixed groups keep their rows, FLASH STATE prints the NA code "0".
    const Rows drive = QorSystemReportRows::driveUnit(r, x, s);
    ASSERT_EQ(drive.size(), 12u);
    EXPECT_EQ(valueOf(drive, "FLASH STATE: "), "0");
    EXPECT_EQ(valueOf(drive, "SERIAL NUMBER: "), "NA");
    EXPECT_EQ(QorSystemReportRows::display(r, x).size(), 7u);
    // Each remote type prints its own text (the enumeration's order is not the texts' order).
    using ControlType = gantrel::quorra::display::Display::ControlType;
    const std::vector<std::pair<ControlType, QString>> remotes{{ControlType::RING, "Orrin Control"},
                                                               {ControlType::ROAD, "Stavel Control V1"},
                                                               {ControlType::RING_DIGITAL, "Orrin Control(D)"},
                                                               {ControlType::ROAD_NEW, "Stavel Control V2"}};
    for (const auto& [type, text] : remotes) {
        QorReportReadings withRemote;
        withRemote.display.controlType = type;
        EXPECT_EQ(valueOf(QorSystemReportRows::display(withRemote, x), "CONTROL TYPE: "), text);
    }
    EXPECT_EQ(QorSystemReportRows::bike(r).size(), 4u);
    EXPECT_EQ(QorSystemReportRows::battery(r, x).size(), 7u);
    r.battery.dischargeRateEvolution = 1.5;
    r.battery.totalEnergyThroughput = 1200.0;
    r.battery.totalCapacityThroughput = 40;
    const Rows battery = QorSystemReportRows::battery(r, x);
    ASSERT_EQ(battery.size(), 10u);
    EXPECT_EQ(battery[7], (QorSystemReportRows::Row{"EVOLUTION OF SELF-DISCHARGING RATES: ", "1.5 %"}));
    EXPECT_EQ(battery[8].value, "1200.0 Wh");
    EXPECT_EQ(battery[9].value, "40 Ah");
    x.flashState = 3;
    EXPECT_EQ(valueOf(QorSystemReportRows::driveUnit(r, x, s), "FLASH STATE: "), "3");

    // MISC rows: (IoT heard, gear sensor heard, IoT readings) -> labels.
    struct Case
    {
        bool iot;
        bool gs;
        bool readings;
        QStringList want;
    };
    const std::vector<Case> cases{
        {false, true, false, {"GEAR SENSOR FIRMWARE VERSION: "}},
        {true, false, false, {"IOT FIRMWARE VERSION: "}},
        {false, true, true, {"IOT SERIAL NUMBER: ", "IOT SOC: ", "GEAR SENSOR FIRMWARE VERSION: "}},
        {true, true, true, {"IOT SERIAL NUMBER: ", "IOT FIRMWARE VERSION: ", "IOT SOC: ", "GEAR SENSOR FIRMWARE VERSION: "}},
    };
    for (const Case& c : cases) {
        QorLiveData live;
        if (c.iot)
            live.setIotStatus(QStringLiteral("NORMAL"));
        if (c.gs)
            live.setGsStatus(QStringLiteral("NORMAL"));
        QorReportReadings rr;
        if (c.readings)
            rr.iot = QorReportReadings::IoT{QStringLiteral("0A1B2C3D"), 87};
        EXPECT_TRUE(QorSystemReportRows::hasMisc(live));
        const Rows misc = QorSystemReportRows::misc(rr, x, live);
        EXPECT_EQ(labels(misc), c.want);
        if (c.readings) {
            EXPECT_EQ(valueOf(misc, "IOT SOC: "), "87%");
        }
        if (c.gs) {
            EXPECT_EQ(valueOf(misc, "GEAR SENSOR FIRMWARE VERSION: "), "NA");
        }
    }
    EXPECT_FALSE(QorSystemReportRows::hasMisc(QorLiveData()));
}

TEST_F(QorSystemReportRowsTest, WithoutMiscTheBikeGroupTakesTheLeftColumn)
{
    QorDiagnosisReportPDFFile report({}, {}, std::nullopt, std::make_shared<Settings>(settings(false, false)));
    auto headingColumns = [&](const gantrel::core::helpers::pdf::Table& t) {
        std::map<QString, int> out;
        const auto places = t.placements();
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].row == 5)
                out[t.cells()[i].textValue()] = places[i].column;
        return out;
    };
    auto without = headingColumns(report.generateCustomerSystemOverview());
    EXPECT_EQ(without.count("MISC"), 0u);
    EXPECT_EQ(without["BIKE"], 0);
    QorLiveData live;
    live.setGsStatus(QStringLiteral("NORMAL"));
    report.setLiveData(live);
    auto with = headingColumns(report.generateCustomerSystemOverview());
    EXPECT_EQ(with["MISC"], 0);
    EXPECT_EQ(with["BIKE"], 2);
}

TEST_F(QorSystemReportRowsTest, RidingBehaviourValues)
{
    QorReportReadings r;
    auto rows = QorSystemReportRows::ridingBehaviour(r);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        for (std::size_t c = 1; c < 4; ++c)
            EXPECT_EQ(row[c], "NA");
    EXPECT_EQ(rows[0][0], "AUVEL");
    EXPECT_EQ(rows[1][0], "MERREN");
    EXPECT_EQ(rows[2][0], "BRAXO");
    r.motor.maxWatt[0] = 0;
    r.motor.supportRelationWatts[1] = 250;
    r.motor.reactivityStartup[2] = 80;
    rows = QorSystemReportRows::ridingBehaviour(r);
    EXPECT_EQ(rows[0][1], "0 WATT");
    EXPECT_EQ(rows[1][2], "250 WATT");
    EXPECT_EQ(rows[2][3], "80 %");
    EXPECT_EQ(rows[0][2], "NA");
}

TEST_F(QorSystemReportRowsTest, LiveDataFallbacksAndOptionalStatusRows)
{
    const QorLiveData empty;
    QorReportReadings r;
    const Rows status = QorSystemReportRows::systemStatus(empty, r);
    ASSERT_EQ(status.size(), 5u);
    EXPECT_EQ(status[0].value, "NA");
    for (std::size_t i = 1; i < status.size(); ++i)
        EXPECT_EQ(status[i].value, "DISCONNECTED");
    const Settings metric = settings(false, false);
    for (const Rows& group : {QorSystemReportRows::electricalValues(empty), QorSystemReportRows::motorValues(empty),
                              QorSystemReportRows::temperatures(empty, metric), QorSystemReportRows::userValues(empty),
                              QorSystemReportRows::displayValues(empty)})
        for (const auto& row : group)
            EXPECT_EQ(row.value, "NA") << row.label.toStdString();
    EXPECT_EQ(QorSystemReportRows::electricalValues(empty).size(), 11u);
    EXPECT_EQ(QorSystemReportRows::motorValues(empty).size(), 8u);

    // (EnIOT, EnGearSensor) -> rows after DISPLAY STATUS.
    struct Case
    {
        std::optional<bool> iot;
        std::optional<bool> gs;
        QStringList extra;
    };
    const std::vector<Case> cases{
        {true, std::nullopt, {"IOT DEVICE STATUS: "}},
        {false, true, {"GEAR SENSOR STATUS: "}},
        {true, true, {"IOT DEVICE STATUS: ", "GEAR SENSOR STATUS: "}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        r.motor.enIOT = c.iot;
        r.motor.enGearSensor = c.gs;
        const QStringList all = labels(QorSystemReportRows::systemStatus(empty, r));
        EXPECT_EQ(all.mid(5), c.extra);
    }
    QorLiveData live;
    live.setIotStatus(QStringLiteral("WARNING"));
    live.setCurrentMotor(QStringLiteral("-3.5 A"));
    r.motor.enIOT = true;
    EXPECT_EQ(valueOf(QorSystemReportRows::systemStatus(live, r), "IOT DEVICE STATUS: "), "WARNING");
    EXPECT_EQ(valueOf(QorSystemReportRows::motorValues(live), "MOTOR CURRENT: "), "-3.5 A");
}

TEST_F(QorSystemReportRowsTest, OnlyTheTorqueSensorTemperatureIsConverted)
{
    QorLiveData live;
    live.setTemperatureTs(QStringLiteral("25.0"));
    live.setTemperatureGearbox(QStringLiteral("30.0 °C"));
    const Rows f = QorSystemReportRows::temperatures(live, settings(false, true));
    EXPECT_EQ(valueOf(f, "TORQUE SENSOR BOARD: "), QString::fromUtf8("77.0 °F"));
    EXPECT_EQ(valueOf(f, "GEAR: "), QString::fromUtf8("30.0 °C"));
    EXPECT_EQ(valueOf(QorSystemReportRows::temperatures(live, settings(false, false)), "TORQUE SENSOR BOARD: "),
              QString::fromUtf8("25.0 °C"));
}

TEST_F(QorSystemReportRowsTest, EventLogRows)
{
    // The dates are UTC whatever the computer's zone.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QorReportLogRecord motor{QStringLiteral("  2105"),
                             gantrel::quorra::EventSeverity::ERROR,
                             gantrel::quorra::ModuleType::MOTOR_G4,
                             0,
                             true,
                             QStringLiteral("2.4"),
                             3,
                             gantrel::quorra::DeviceStatus::NORMAL,
                             false,
                             {}};
    QorReportLogRecord unknown = motor;
    unknown.codeText = QStringLiteral("  2999");
    unknown.active = false;
    unknown.bootloaderMode = true;
    unknown.timeMs = 1766001540123; // 2025-12-17 19:59:00.123 UTC
    unknown.telemetry = {{"A", "1"}, {"B", "2.5 V"}, {"C", "x"}};
    QorReportLogRecord six = motor;
    for (int i = 1; i <= 6; ++i)
        six.telemetry.push_back({QStringLiteral("S%1").arg(i), QString::number(i)});
    const auto rows = QorSystemReportRows::logRows({motor, unknown, six}, ServiceGantrelApp::getCoreBundle());
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"1", "  2105", "Torque sensor not detected", "ERROR", "ON", "01/01/1970 00:00:00.000",
                                    "Motor G4", "NORMAL", "2.4", "3", "NO", "", "", "", "", "", ""}));
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][1], "  2999");
    EXPECT_EQ(rows[1][2], "Unknown Event");
    EXPECT_EQ(rows[1][4], "OFF");
    EXPECT_EQ(rows[1][5], "17/12/2025 19:59:00.123");
    EXPECT_EQ(rows[1][10], "YES");
    EXPECT_EQ(rows[1].mid(11), (QStringList{"A: 1", "B: 2.5 V", "C: x", "", "", ""}));
    EXPECT_EQ(rows[2].mid(11), (QStringList{"S1: 1", "S2: 2", "S3: 3", "S4: 4", "S5: 5", "S6: 6"}));
    EXPECT_EQ(QorSystemReportRows::eventNameKey(QStringLiteral("  5A00")), "qor_event.A00_name");
}

TEST_F(QorSystemReportRowsTest, EveryBundleNamesTheSameEvents)
{
    for (const char* lang : {"en", "de", "zh"}) {
        const auto bundle = gantrel::core::helpers::MessageBundle::fromFile(
            QStringLiteral(":/core/assets/Bundles_%1.properties").arg(lang));
        ASSERT_TRUE(bundle) << lang;
        int names = 0;
        for (const char* key : {"100", "133", "200", "324", "500", "554", "800", "A00"})
            names += bundle->get(QStringLiteral("qor_event.%1_name").arg(key)).has_value();
        EXPECT_EQ(names, 8) << lang;
    }
}

TEST_F(QorSystemReportRowsTest, EmptyEventLogGivesOnlyTheHeaderAndNoLogs)
{
    QorDiagnosisReportPDFFile report({}, {}, std::vector<QorReportLogRecord>{});
    const auto table = report.generateLogList({});
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cells()[0].textValue(), "EVENT LOG");
    EXPECT_EQ(table.cells()[1].textValue(), "NO LOGS");
    EXPECT_EQ(table.cells()[1].colspan(), 17);
}

TEST_F(QorSystemReportRowsTest, TitleLines)
{
    EXPECT_EQ(QorSystemReportRows::generatedBy(AuthRoles::BASIC, User::basicUser()), "Generated by BASIC");
    EXPECT_EQ(QorSystemReportRows::generatedBy(AuthRoles::BASIC, std::nullopt), "Generated by BASIC");
    User service{"tech", "Tech", AuthRoles::VELKO_SERVICE, 42};
    EXPECT_EQ(QorSystemReportRows::generatedBy(AuthRoles::VELKO_SERVICE, service), "Generated by SERVICE  :  42");
    EXPECT_EQ(QorSystemReportRows::generatedBy(AuthRoles::VELKO_SUPERUSER, std::nullopt), "Generated by SUPERUSER");
    EXPECT_EQ(QorSystemReportRows::generatedBy(AuthRoles::DEALER, User{"d", "d", AuthRoles::DEALER, 0}),
              "Generated by DEALER");

    QorDiagnosisReportPDFFile report({}, {}, std::nullopt);
    report.setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(19, 59), QTimeZone::utc()); });
    const auto title = report.generateTitle(QorDiagnosisReportPDFFile::TITLE);
    ASSERT_EQ(title.cells().size(), 4u);
    EXPECT_EQ(title.cells()[0].textValue(), "VELKO QUORRA SYSTEM REPORT");
    EXPECT_EQ(title.cells()[2].textValue(), "17/12/2026 , 07:59 PM");
    EXPECT_TRUE(title.cells()[3].textValue().startsWith("VELKO Gantrel Software - Version "));
}

TEST_F(QorSystemReportRowsTest, ExtraValuesAreTypeChecked)
{
    const QorReportExtras none = QorReportExtras::fromMap({});
    EXPECT_FALSE(none.motorOdometer || none.flashState || none.batteryType || none.torqueSensorBtcStatus);
    const QorReportExtras x = QorReportExtras::fromMap({{"MotorOdometer", 12.5},
                                                        {"FlashState", 2},
                                                        {"BatteryType", QVariant()},
                                                        {"BatteryCellType", 21700},
                                                        {"TorqueSensorBtcStatus", "ON"},
                                                        {"GSFWVersion", qint64(65794)}});
    EXPECT_EQ(x.motorOdometer, 12.5);
    EXPECT_EQ(x.flashState, 2);
    EXPECT_FALSE(x.batteryType);
    EXPECT_EQ(x.batteryCellType, "21700");
    EXPECT_EQ(x.torqueSensorBtcStatus, "ON");
    EXPECT_EQ(x.gsFwVersion, 65794);
    for (const QVariantMap& wrong : {QVariantMap{{"MotorOdometer", "12 km"}}, QVariantMap{{"FlashState", qint64(1)}},
                                     QVariantMap{{"MotorBlFwVersion", 1.5}}, QVariantMap{{"TorqueSensorBtcStatus", 1}},
                                     QVariantMap{{"TorqueSensorBtcStatus", "MAYBE"}}})
        EXPECT_THROW(QorDiagnosisReportPDFFile({}, wrong, std::nullopt), ExtraValueTypeError)
            << wrong.firstKey().toStdString();
}
