#include "core/process/ReportJsonChecker.h"

#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "core/process/quorra/data/QorBikeSource.h"
#include "core/process/quorra/data/QorReportParameterNames.h"
#include "quorra/VersionUtil.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <stdexcept>

using namespace gantrel::core::data;
using gantrel::core::test::expectReportsPass;
using gantrel::quorra::DeviceStatus;
using gantrel::quorra::ModuleState;
using gantrel::quorra::ModuleType;
using Module = QorBikeSource::Module;
using ModuleData = QorBikeReport::ModuleData;
using FlashCopy = QorBikeReport::FlashCopy;

namespace {

ModuleData moduleIn(ModuleState state, std::optional<ModuleType> type = std::nullopt)
{
    ModuleData data;
    data.state = state;
    data.moduleType = type;
    return data;
}

// A scripted bike: the module records a test sets, the parameter reads it scripts, and which
// reads were asked for.
class FakeBike : public QorBikeSource
{
public:
    std::map<Module, ModuleData> modules;
    std::optional<FlashCopy> motorCopy, displayCopy, iotCopy;
    std::optional<TorqueSensorValues> tsValues;
    bool displayReadFails = false;
    std::vector<QString> reads;

    ModuleData moduleData(Module module) override
    {
        const auto it = modules.find(module);
        return it == modules.end() ? ModuleData{} : it->second;
    }
    std::optional<FlashCopy> flashCopyMotor() override
    {
        reads.push_back("motor");
        return motorCopy;
    }
    std::optional<FlashCopy> flashCopyDisplay() override
    {
        reads.push_back("display");
        if (displayReadFails)
            throw std::runtime_error("display read failed");
        return displayCopy;
    }
    std::optional<FlashCopy> flashCopyIoT() override
    {
        reads.push_back("iot");
        return iotCopy;
    }
    std::optional<TorqueSensorValues> readTorqueSensorParameters() override
    {
        reads.push_back("ts");
        return tsValues;
    }
};

FakeBike connectedBike(ModuleState others)
{
    FakeBike bike;
    bike.modules[Module::MOTOR] = moduleIn(ModuleState::APP_CONNECTED, ModuleType::MOTOR_G4);
    bike.modules[Module::TORQUE_SENSOR] = moduleIn(ModuleState::APP_CONNECTED, ModuleType::TORQUE_SENSOR);
    bike.modules[Module::DISPLAY] = moduleIn(ModuleState::APP_CONNECTED);
    bike.modules[Module::BATTERY] = moduleIn(ModuleState::APP_CONNECTED, ModuleType::VESSA430_S);
    bike.modules[Module::IOT] = moduleIn(others, ModuleType::IOT);
    bike.modules[Module::GEAR_SENSOR] = moduleIn(others, ModuleType::GEAR_SENSOR);
    bike.modules[Module::RANGE_EXTENDER] = moduleIn(others, ModuleType::VESSA_RE_240_P);
    bike.motorCopy = FlashCopy{{"SERIAL_NUMBER", JsonValue("M-1")}};
    bike.displayCopy = FlashCopy{{"SERIAL_NUMBER", JsonValue("D-7")}};
    bike.iotCopy = FlashCopy{{"SOC", JsonValue(80)}};
    bike.tsValues = TorqueSensorValues{};
    return bike;
}

} // namespace

TEST(QorBikeReportTest, CollectsRecordsAndReadsByConnectionState)
{
    struct Case
    {
        const char* name;
        ModuleState others; // IoT, gear sensor, range extender
        ModuleState motorAndDisplay;
        ModuleType tsType;
        bool optionalRecords;
        std::vector<QString> reads;
    };
    const Case cases[] = {
        {"peripherals absent",
         ModuleState::DISCONNECTED,
         ModuleState::APP_CONNECTED,
         ModuleType::TORQUE_SENSOR,
         false,
         {"motor", "display", "ts"}},
        {"peripherals in the application",
         ModuleState::APP_CONNECTED,
         ModuleState::APP_CONNECTED,
         ModuleType::TORQUE_SENSOR,
         true,
         {"motor", "display", "iot", "ts"}},
        {"peripherals in the bootloader",
         ModuleState::BL_CONNECTED,
         ModuleState::BL_CONNECTED,
         ModuleType::TORQUE_SENSOR,
         true,
         {"ts"}},
        {"peripherals in test mode",
         ModuleState::TEST_CONNECTED,
         ModuleState::TEST_CONNECTED,
         ModuleType::TORQUE_SENSOR_1,
         true,
         {}},
        {"second sensor generation",
         ModuleState::DISCONNECTED,
         ModuleState::APP_CONNECTED,
         ModuleType::TORQUE_SENSOR_2,
         false,
         {"motor", "display"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBike bike = connectedBike(c.others);
        bike.modules[Module::MOTOR].state = c.motorAndDisplay;
        bike.modules[Module::DISPLAY].state = c.motorAndDisplay;
        bike.modules[Module::TORQUE_SENSOR].moduleType = c.tsType;
        const QorBikeReport report = QorBikeReport::collectBikeData(bike);

        EXPECT_EQ(bike.reads, c.reads);
        ASSERT_TRUE(report.driveUnitData && report.displayData && report.batteryData);
        EXPECT_EQ(report.iotDeviceData.has_value(), c.optionalRecords);
        EXPECT_EQ(report.gearSensorData.has_value(), c.optionalRecords);
        EXPECT_EQ(report.rangeExtenderData.has_value(), c.optionalRecords);
        const bool appMode = c.motorAndDisplay == ModuleState::APP_CONNECTED;
        EXPECT_EQ(report.driveUnitData->motorData->parameters.has_value(), appMode);
        EXPECT_EQ(report.displayData->parameters.has_value(), appMode);
        EXPECT_EQ(report.driveUnitData->torqueSensorData->parameters.has_value(), c.tsType == ModuleType::TORQUE_SENSOR);
        EXPECT_EQ(report.driveUnitData->motorData->state, c.motorAndDisplay);
    }
}

TEST(QorBikeReportTest, AFailedReadKeepsWhatWasReadBefore)
{
    FakeBike bike = connectedBike(ModuleState::APP_CONNECTED);
    bike.displayReadFails = true;
    const QorBikeReport report = QorBikeReport::collectBikeData(bike);
    EXPECT_EQ(bike.reads, (std::vector<QString>{"motor", "display"}));
    EXPECT_TRUE(report.driveUnitData->motorData->parameters.has_value());
    EXPECT_FALSE(report.displayData->parameters.has_value());
    EXPECT_FALSE(report.iotDeviceData->parameters.has_value());
    EXPECT_FALSE(report.driveUnitData->torqueSensorData->parameters.has_value());
    EXPECT_TRUE(report.rangeExtenderData.has_value());
}

TEST(QorBikeReportTest, FlashCopyKeepsTheEntriesItMayRead)
{
    using Kind = QorBikeReport::FlashCopyKind;
    using Entry = QorBikeReport::FlashEntry;
    const std::int64_t v15 = static_cast<std::int64_t>(
        gantrel::quorra::VersionUtil::constructVersion(ModuleType::MOTOR_G4, QStringLiteral("1.5")));
    EXPECT_EQ(QorBikeReport::motorIdLimit(v15 - 1), 144);
    EXPECT_EQ(QorBikeReport::motorIdLimit(v15), 0x7FFF);

    const std::vector<Entry> motorTable = {
        {"LOW", true, 0x10, true},
        {"LIMIT", true, 144, true},
        {"HIGH", true, 145, true},
        {"COMMAND", false, 0x20, true},
        {"NOT_MOTOR_PIECE", true, std::nullopt, true},
        {"UNAVAILABLE", true, 0x30, false},
    };
    struct Case
    {
        const char* name;
        Kind kind;
        std::vector<Entry> table;
        std::int64_t motorVersion;
        bool complete;
        std::vector<QString> requested; // empty: no read
        bool hasCopy;
    };
    const std::vector<Case> cases = {
        {"old motor", Kind::MOTOR, motorTable, v15 - 1, false, {"LOW", "LIMIT"}, true},
        {"new motor", Kind::MOTOR, motorTable, v15, true, {"LOW", "LIMIT", "HIGH"}, true},
        {"partial display", Kind::DISPLAY, {{"A", true, {}, true}, {"B", true, {}, true}}, 0, false, {"A", "B"}, true},
        {"partial IoT",
         Kind::IOT,
         {{"SERIAL_NUMBER", true, {}, true}, {"SOC", true, {}, true}},
         0,
         false,
         {"SERIAL_NUMBER", "SOC"},
         false},
        {"complete IoT", Kind::IOT, {{"SERIAL_NUMBER", true, {}, false}, {"SOC", true, {}, true}}, 0, true, {"SOC"}, true},
        {"nothing readable", Kind::DISPLAY, {{"RESET", false, {}, true}}, 0, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> requested;
        const auto copy = QorBikeReport::flashCopy(c.kind, c.table, c.motorVersion,
                                                   [&](const std::vector<const Entry*>& entries, FlashCopy& values) {
                                                       for (const Entry* e : entries) {
                                                           requested.push_back(e->name);
                                                           values.insert(e->name, JsonValue(1));
                                                       }
                                                       return c.complete;
                                                   });
        EXPECT_EQ(requested, c.requested);
        EXPECT_EQ(copy.has_value(), c.hasCopy);
    }
    // A display entry whose value the table cannot give ends the whole copy.
    EXPECT_THROW(QorBikeReport::flashCopy(Kind::DISPLAY, {{"A", true, {}, false}}, 0,
                                          [](const auto&, FlashCopy&) { return true; }),
                 std::runtime_error);
}

TEST(QorBikeReportTest, BikeBlockJsonForm)
{
    // Dates in a fixed zone, the same for the checker.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const qint64 production = QDateTime(QDate(2025, 7, 3), QTime(6, 4, 5), QTimeZone::utc()).toMSecsSinceEpoch();

    QorBikeReport full;
    QorBikeReport::MotorData motor;
    motor.moduleType = ModuleType::MOTOR_G4;
    motor.deviceStatus = DeviceStatus::NORMAL;
    motor.serialNumber = "M-1";
    motor.fWVersion = "2.29";
    motor.rawFWVersion = 4294967298LL;
    motor.blFWVersion = "77";
    motor.rawBlFWVersion = 77;
    motor.state = ModuleState::APP_CONNECTED;
    motor.hwVersion = 3;
    motor.parameters = FlashCopy{{"SERIAL_NUMBER", JsonValue("M-1")},
                                 {"BIKE_MAX_SPEED", JsonValue(25.0)},
                                 {"ENABLE_IOT", JsonValue(true)},
                                 {"ODOMETER", JsonValue(12345)},
                                 {"BIKE_NAME", JsonValue("Bike \"One\"/\n")}};
    QorBikeReport::TSData ts;
    ts.moduleType = ModuleType::TORQUE_SENSOR;
    ts.state = ModuleState::APP_CONNECTED;
    TorqueSensorValues values;
    values.serialNumber = 4711;
    values.hardwareRevision = 2;
    values.productionDate = production;
    values.firmwareRevision = 0x02040000;
    values.load = -5;
    values.absoluteShaftTurns = 9000000000LL;
    values.eolLoad = 1200;
    values.eolAverage = 12.5;
    values.eolMin = 0.0001;
    values.eolMax = 1.2e7;
    values.calculationFactor = 0.1f;
    values.minOffsetCorrected = -3;
    values.maxOffsetCorrected = 3;
    values.dtcCounter = 0;
    const float luts[] = {0.5f,
                          0.0001f,
                          12500000.0f,
                          std::nanf(""),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          3.0f};
    for (std::size_t i = 0; i < std::size(luts); ++i)
        values.dtcLutValues[i] = luts[i];
    ts.parameters = values;
    full.driveUnitData = QorBikeReport::DriveUnitData{motor, ts};
    QorBikeReport::DisplayData display;
    display.state = ModuleState::APP_CONNECTED;
    display.parameters = FlashCopy{{"SERIAL_NUMBER", JsonValue("D-7")}, {"BLE_PASS_KEY", JsonValue("135790")}};
    full.displayData = display;
    QorBikeReport::BatteryData battery;
    battery.state = ModuleState::BL_CONNECTED;
    battery.deviceStatus = DeviceStatus::BL_UPDATER;
    battery.bootloaderMode = true;
    full.batteryData = battery;
    QorBikeReport::IotDeviceData iot;
    iot.moduleType = ModuleType::IOT;
    iot.state = ModuleState::APP_CONNECTED;
    iot.parameters = FlashCopy{{"SERIAL_NUMBER", JsonValue("ABCD")}, {"SOC", JsonValue(80)}};
    full.iotDeviceData = iot;
    QorBikeReport::GearSensorData gearSensor;
    gearSensor.state = ModuleState::TEST_CONNECTED;
    full.gearSensorData = gearSensor;
    full.rangeExtenderData = QorBikeReport::RangeExtenderData{};

    // Only the four drive modules; the motor in its bootloader, so no copies were read.
    FakeBike bike = connectedBike(ModuleState::DISCONNECTED);
    bike.modules[Module::MOTOR].state = ModuleState::BL_CONNECTED;
    bike.modules[Module::TORQUE_SENSOR].state = ModuleState::BL_CONNECTED;
    bike.modules.erase(Module::BATTERY);
    const QorBikeReport minimal = QorBikeReport::collectBikeData(bike);

    const QString fullText = full.toJson().toJsonString();
    EXPECT_FALSE(fullText.contains("135790"));
    EXPECT_EQ(QorReportParameterNames::MOTOR.size(), 131u);
    EXPECT_EQ(QorReportParameterNames::DISPLAY.size(), 26u);
    EXPECT_EQ(QorReportParameterNames::IOT.size(), 2u);
    expectReportsPass({
        {"bike_full", fullText, QString::number(production)},
        {"bike_minimal", minimal.toJson().toJsonString(), {}},
    });
}

TEST(QorBikeReportTest, WithoutABikeSourceEveryModuleIsUnknown)
{
    gantrel::core::process::QuorraProcessContext::resetForTesting();
    const QorBikeReport report = QorBikeReport::collectBikeData();
    const JsonObject json = report.toJson();
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(report.driveUnitData->motorData->state, ModuleState::DISCONNECTED);
    EXPECT_FALSE(report.iotDeviceData.has_value());
}
