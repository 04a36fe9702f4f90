// The bike block read from the live modules of a Quorra system bound to the simulated bike:
// which records and parameter copies the block holds by connection state, module type and
// firmware, what a partly answering module leaves, and the block's JSON form as an independent
// Python checker reads it.
#include "core/process/ReportJsonChecker.h"

#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/data/QorBikeReport.h"
#include "core/process/quorra/data/QuorraModulesBikeSource.h"
#include "quorra/ModuleType.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDfuPeer.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedGearSensor.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"

#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>

#include <bit>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace gantrel::core::data::test {

using ::gantrel::test::eventually;
namespace {

using gantrel::quorra::ModuleState;
using namespace gantrel::test::quorra;
using Item = quorra::torquesensor::TSParametersMS::TSParCmdReq;

constexpr std::uint8_t APP = 0x00;
constexpr std::uint8_t BOOTLOADER = 0x80;
constexpr std::uint8_t FACTORY_TEST = 0x06;

// Bike blocks and their expectations to the Python checker, one line each; every answer must be "ok".
void expectBlocksPass(const std::vector<std::pair<QString, QString>>& blocks, const std::vector<QString>& expectations)
{
    std::vector<gantrel::core::test::JsonCase> cases;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        cases.push_back({blocks[i].first, blocks[i].second, expectations[i]});
    gantrel::core::test::expectReportsPass(
        cases, QStringLiteral(GANTREL_TEST_SOURCE_DIR "/core/process/data/peers/bike_block_check.py"));
}

std::vector<std::uint8_t> itemBytes(const Item& item, std::int64_t value)
{
    const std::int64_t values[] = {value};
    return item.encode(values);
}

std::vector<std::uint8_t> floatItem(const Item& item, float value)
{
    return itemBytes(item, static_cast<std::int64_t>(std::bit_cast<std::int32_t>(value)));
}

// What the simulated bike consists of: the status byte of each module (none: not on the bus).
struct BikeSetup
{
    std::uint8_t motor = APP;
    std::uint32_t motorFirmware = 0x02058001;
    std::uint8_t torqueSensor = APP;
    int torqueSensorType = 6; // TORQUE_SENSOR
    bool torqueSensorSetComplete = true;
    std::uint8_t display = APP;
    std::uint8_t battery = APP;
    std::optional<std::uint8_t> iot;
    std::optional<std::uint8_t> gearSensor;
    std::optional<std::uint8_t> rangeExtender;
    bool displayAnswersEverything = true;
    bool iotAnswersEverything = true;
};

ModuleState stateOf(std::uint8_t status)
{
    return status == BOOTLOADER     ? ModuleState::BL_CONNECTED
           : status == FACTORY_TEST ? ModuleState::TEST_CONNECTED
                                    : ModuleState::APP_CONNECTED;
}

class QorBikeLiveBlockTest : public testing::Test
{
protected:
    static constexpr std::int64_t PRODUCTION_SECONDS = 1700000000;
    static constexpr std::uint32_t DISPLAY_FW_LSB = 0x0203;
    static constexpr std::uint32_t DISPLAY_FW_MSB = 0x0002;

    void SetUp() override
    {
        quorra::QuorraKeys::resetForTesting();
        quorra::QuorraKeys::install(TestKeyStore::keys());
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = std::chrono::milliseconds(50);
        // The modules keep their own timings: the system's timer uses them from its start on.
        m_system = std::make_shared<quorra::QorSystem>(options);
        m_system->forceSetCANInterface(m_bike.toolEnd());
    }
    void TearDown() override
    {
        process::QuorraProcessContext::resetForTesting();
        m_bike.clear();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
    }

    std::vector<quorra::QuorraModule*> modules() const
    {
        return {m_system->getMotor().get(),        m_system->getTorqueSensor().get(), m_system->getDisplay().get(),
                m_system->getBattery().get(),      m_system->getIoTDevice().get(),    m_system->getGearSensor().get(),
                m_system->getRangeExtender().get()};
    }

    // Puts the bike on the bus and waits until every module shows the state its status gives.
    void build(const BikeSetup& setup)
    {
        const auto period = std::chrono::milliseconds(100);
        SimulatedMotor::Options motor;
        motor.fwVersion = setup.motorFirmware;
        motor.status = setup.motor;
        motor.heartBeatPeriod = period;
        m_motor = &m_bike.add<SimulatedMotor>(motor);
        m_motor->setProductionData(QStringLiteral("1234567890123456"));
        m_motor->module().setValue(quorra::motor::parameters::MotorParam::DeviceType.getId(), "B", {0}); // MOTOR_G4

        SimulatedTorqueSensor::Options ts;
        ts.typeCode = setup.torqueSensorType;
        ts.status = setup.torqueSensor;
        ts.heartBeatPeriod = period;
        auto& sensor = m_bike.add<SimulatedTorqueSensor>(ts);
        fillTorqueSensor(sensor, setup.torqueSensorSetComplete);

        SimulatedDisplay::Options display;
        display.status = setup.display;
        display.heartBeatPeriod = period;
        auto& d = m_bike.add<SimulatedDisplay>(display);
        using quorra::display::parameters::DisplayParam;
        d.module().setValue(DisplayParam::BLEPassKeyLSB.getId(), "H", {0x1234});
        d.module().setValue(DisplayParam::BLEPassKeyMSB.getId(), "H", {0x0005});
        d.module().setValue(DisplayParam::DispFWVersionLSB.getId(), "H", {DISPLAY_FW_LSB});
        d.module().setValue(DisplayParam::DispFWVersionMSB.getId(), "H", {DISPLAY_FW_MSB});
        if (!setup.displayAnswersEverything) {
            d.module().leaveUnanswered(DisplayParam::DispFWVersionLSB.getId());
            d.module().leaveUnanswered(DisplayParam::DispFWVersionMSB.getId());
        }

        SimulatedBattery::Options battery;
        battery.status = setup.battery;
        battery.heartBeatPeriod = period;
        m_bike.add<SimulatedBattery>(battery);

        if (setup.iot) {
            SimulatedIoT::Options iot;
            iot.status = *setup.iot;
            iot.heartBeatPeriod = period;
            auto& i = m_bike.add<SimulatedIoT>(iot);
            if (!setup.iotAnswersEverything)
                i.module().leaveUnanswered(7); // IOTSoc
        }
        if (setup.gearSensor) {
            SimulatedGearSensor::Options gs;
            gs.status = *setup.gearSensor;
            gs.heartBeatPeriod = period;
            m_bike.add<SimulatedGearSensor>(gs);
        }
        if (setup.rangeExtender) {
            SimulatedBattery::Options re = SimulatedRangeExtender::defaults();
            re.status = *setup.rangeExtender;
            re.heartBeatPeriod = period;
            m_bike.add<SimulatedRangeExtender>(re);
        }

        const std::vector<std::pair<quorra::QuorraModule*, std::optional<std::uint8_t>>> expected{
            {m_system->getMotor().get(), setup.motor},
            {m_system->getTorqueSensor().get(), setup.torqueSensor},
            {m_system->getDisplay().get(), setup.display},
            {m_system->getBattery().get(), setup.battery},
            {m_system->getIoTDevice().get(), setup.iot},
            {m_system->getGearSensor().get(), setup.gearSensor},
            {m_system->getRangeExtender().get(), setup.rangeExtender}};
        for (const auto& [module, status] : expected) {
            const ModuleState want = status ? stateOf(*status) : ModuleState::DISCONNECTED;
            ASSERT_TRUE(eventually([module = module, want] { return module->getState() == want; }))
                << quorra::toString(module->getRole()).toStdString();
        }
        for (quorra::QuorraModule* module : modules())
            module->waitUntilQuiet();
    }

    // Every item of the sensor's set with a value (the floats and texts the block writes), the
    // serial number unanswered when the set is to stay incomplete.
    static void fillTorqueSensor(SimulatedTorqueSensor& sensor, bool complete)
    {
        for (const Item* item : Item::values()) {
            if (item != &Item::NA && (complete || item != &Item::SERIAL_NUMBER))
                sensor.setItem(item->id(), std::vector<std::uint8_t>(item->valueLength(), 0x01));
        }
        sensor.setItem(Item::HW_ID_1.id(), {0x41, 0x31, 0x32, 0x33});
        sensor.setItem(Item::HW_ID_2.id(), {0x34, 0x35, 0x32, 0x31});
        sensor.setItem(Item::DTC_INHIBIT.id(), itemBytes(Item::DTC_INHIBIT, 1));
        sensor.setItem(Item::EOL_LOAD.id(), itemBytes(Item::EOL_LOAD, 1200));
        sensor.setItem(Item::EOL_MIN.id(), itemBytes(Item::EOL_MIN, -25));
        sensor.setItem(Item::PRODUCTION_DATE.id(), itemBytes(Item::PRODUCTION_DATE, PRODUCTION_SECONDS));
        sensor.setItem(Item::DTC_LUT_VALUE_0.id(), floatItem(Item::DTC_LUT_VALUE_0, 0.5f));
        sensor.setItem(Item::DTC_LUT_VALUE_1.id(), floatItem(Item::DTC_LUT_VALUE_1, 0.0001f));
        sensor.setItem(Item::DTC_LUT_VALUE_2.id(), floatItem(Item::DTC_LUT_VALUE_2, 12500000.0f));
        sensor.setItem(Item::CALCULATION_FACTOR.id(), floatItem(Item::CALCULATION_FACTOR, 0.1f));
        if (complete)
            sensor.setItem(Item::SERIAL_NUMBER.id(), itemBytes(Item::SERIAL_NUMBER, 1234567));
    }

    QorBikeReport collect() const
    {
        const auto source = QuorraModulesBikeSource::fromSystem(m_system);
        return QorBikeReport::collectBikeData(*source);
    }

    static std::uint32_t packedMotorVersion(const char* text)
    {
        return static_cast<std::uint32_t>(
            quorra::VersionUtil::constructVersion(quorra::ModuleType::MOTOR_G4, QString::fromLatin1(text)));
    }

    SimulatedQuorraBike m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    SimulatedMotor* m_motor = nullptr;
};

// One bike on the bus, read through the program's own path (the process context's source), and
// the block's values as the report writes them.
TEST_F(QorBikeLiveBlockTest, LiveBikeGivesEveryRecordAndItsValues)
{
    BikeSetup setup;
    setup.iot = APP;
    setup.gearSensor = APP;
    setup.rangeExtender = APP;
    build(setup);
    process::QuorraProcessContext::Providers providers;
    providers.qorBikeSource = [system = m_system] { return QuorraModulesBikeSource::fromSystem(system); };
    process::QuorraProcessContext::install(providers);

    const QorBikeReport report = QorBikeReport::collectBikeData();

    ASSERT_TRUE(report.driveUnitData && report.driveUnitData->motorData);
    const auto& motor = *report.driveUnitData->motorData;
    ASSERT_TRUE(motor.parameters);
    // The copy's serial number is the one the motor module keeps.
    EXPECT_EQ(motor.parameters->value(QStringLiteral("SERIAL_NUMBER")).toText(), m_system->getMotor()->getSerialNumber());
    const QString fwVersion = QString::number((DISPLAY_FW_MSB << 16) | DISPLAY_FW_LSB);
    const QString expectations =
        QStringLiteral(R"({"records":["DriveUnitData","DisplayData","BatteryData","IoTDeviceData","GearSensorData",)"
                       R"("RangeExtenderData"],"values":{)"
                       R"("DriveUnitData/motorData/state":"APP_CONNECTED",)"
                       R"("DriveUnitData/motorData/moduleType":"Motor G4",)"
                       R"("DriveUnitData/motorData/parameters/ODOMETER":123.4,)"
                       R"("DriveUnitData/motorData/parameters/DEVICE_TYPE":"MOTOR_G4",)"
                       R"("DriveUnitData/torqueSensorData/moduleType":"Torque Sensor",)"
                       R"("DriveUnitData/torqueSensorData/parameters/serialNumber":"1234567",)"
                       R"("DriveUnitData/torqueSensorData/parameters/hardwareId":"21A12345",)"
                       R"("DriveUnitData/torqueSensorData/parameters/eolLoad":"1200",)"
                       R"("DriveUnitData/torqueSensorData/parameters/eolMin":"-2.5",)"
                       R"("DriveUnitData/torqueSensorData/parameters/dtcInhibit":"true",)"
                       R"("DisplayData/parameters/CONTROL_TYPE":"ROAD",)"
                       R"("DisplayData/parameters/CONTROL_MAPPING":"FERROW",)"
                       R"("DisplayData/parameters/HARDWARE_VERSION":7,)"
                       R"("DisplayData/parameters/FW_VERSION":%1,)"
                       R"("DisplayData/blFWVersion":null,)"
                       R"("IoTDeviceData/parameters/SOC":87,)"
                       R"("GearSensorData/state":"APP_CONNECTED",)"
                       R"("RangeExtenderData/moduleType":"VR240P"},)"
                       R"("strings":["DriveUnitData/motorData/parameters/SERIAL_NUMBER",)"
                       R"("DisplayData/parameters/SERIAL_NUMBER","IoTDeviceData/parameters/SERIAL_NUMBER"],)"
                       R"("tsFloats":{"dtcLutValue0":0.5,"dtcLutValue1":0.0001,"dtcLutValue2":12500000,)"
                       R"("calculationFactor":0.1},"tsDates":{"productionDate":%2}})")
            .arg(fwVersion)
            .arg(PRODUCTION_SECONDS * 1000);
    expectBlocksPass({{QStringLiteral("live bike"), report.toJson().toJsonString()}}, {expectations});
}

// Which records and copies the block holds: peripherals only when connected, no copy for a
// module outside its application, none for the older torque sensors, the motor's copy limited
// below "1.5", a partial display copy kept and a partial IoT copy dropped.
TEST_F(QorBikeLiveBlockTest, ConnectionStateTypeAndFirmwareDecideTheCopies)
{
    struct Case
    {
        const char* name;
        BikeSetup setup;
        const char* expectations;
    };
    BikeSetup core;
    BikeSetup modes;
    modes.motor = BOOTLOADER;
    modes.torqueSensor = BOOTLOADER;
    modes.display = FACTORY_TEST;
    modes.battery = BOOTLOADER;
    modes.iot = BOOTLOADER;
    modes.gearSensor = FACTORY_TEST;
    modes.rangeExtender = BOOTLOADER;
    BikeSetup sensor1;
    sensor1.torqueSensorType = 12;
    BikeSetup sensor2;
    sensor2.torqueSensorType = 13;
    BikeSetup oldMotor;
    oldMotor.motorFirmware = packedMotorVersion("1.4");
    BikeSetup partial;
    partial.iot = APP;
    partial.displayAnswersEverything = false;
    partial.iotAnswersEverything = false;
    BikeSetup incompleteSet;
    incompleteSet.torqueSensorSetComplete = false;

    const Case cases[] = {
        {"drive unit, display and battery only", core,
         R"({"records":["DriveUnitData","DisplayData","BatteryData"],)"
         R"("values":{"DriveUnitData/motorData/parameters/ODOMETER":123.4,)"
         R"("DriveUnitData/torqueSensorData/parameters/dtcInhibit":"true"},)"
         R"("strings":["DisplayData/parameters/SERIAL_NUMBER"]})"},
        {"bootloader and factory-test modes", modes,
         R"({"records":["DriveUnitData","DisplayData","BatteryData","IoTDeviceData","GearSensorData",)"
         R"("RangeExtenderData"],"values":{"DriveUnitData/motorData/state":"BL_CONNECTED",)"
         R"("DriveUnitData/motorData/bootloaderMode":true,"DisplayData/state":"TEST_CONNECTED",)"
         R"("IoTDeviceData/state":"BL_CONNECTED","GearSensorData/state":"TEST_CONNECTED",)"
         R"("RangeExtenderData/state":"BL_CONNECTED","DriveUnitData/torqueSensorData/parameters":{}},)"
         R"("absent":["DriveUnitData/motorData/parameters","DisplayData/parameters",)"
         R"("IoTDeviceData/parameters"]})"},
        {"TORQUE_SENSOR_1", sensor1,
         R"({"values":{"DriveUnitData/torqueSensorData/state":"APP_CONNECTED",)"
         R"("DriveUnitData/torqueSensorData/parameters":{}}})"},
        {"TORQUE_SENSOR_2", sensor2,
         R"({"values":{"DriveUnitData/torqueSensorData/state":"APP_CONNECTED",)"
         R"("DriveUnitData/torqueSensorData/parameters":{}}})"},
        {"motor older than 1.5", oldMotor,
         R"({"values":{"DriveUnitData/motorData/parameters/ODOMETER":null,)"
         R"("DriveUnitData/motorData/parameters/DEVICE_TYPE":"MOTOR_G4"},)"
         R"("strings":["DriveUnitData/motorData/parameters/SERIAL_NUMBER"]})"},
        {"display and IoT module answering in part", partial,
         R"({"records":["DriveUnitData","DisplayData","BatteryData","IoTDeviceData"],)"
         R"("values":{"DisplayData/parameters/FW_VERSION":null,"DisplayData/parameters/HARDWARE_VERSION":7,)"
         R"("IoTDeviceData/state":"APP_CONNECTED"},"absent":["IoTDeviceData/parameters"]})"},
        {"torque-sensor set read in part", incompleteSet,
         R"({"values":{"DriveUnitData/torqueSensorData/state":"APP_CONNECTED",)"
         R"("DriveUnitData/torqueSensorData/parameters":{}}})"},
    };
    std::vector<std::pair<QString, QString>> blocks;
    std::vector<QString> expectations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.setup);
        if (testing::Test::HasFatalFailure())
            return;
        m_motor->clearRecords();
        const QorBikeReport report = collect();
        // CANDebug1En (id 145) is the first piece of an entry only a motor from "1.5" on copies;
        // entries starting at or below 144 are asked whole.
        using quorra::motor::parameters::MotorParam;
        const bool copiesAll = c.setup.motor == APP && c.setup.motorFirmware >= packedMotorVersion("1.5");
        EXPECT_EQ(!m_motor->requestsFor(MotorParam::CANDebug1En.getId()).empty(), copiesAll);
        EXPECT_EQ(!m_motor->requestsFor(MotorParam::OdometerLSB.getId()).empty(), copiesAll);
        EXPECT_EQ(!m_motor->requestsFor(MotorParam::SerNumLSB.getId()).empty(), c.setup.motor == APP);
        blocks.emplace_back(QString::fromLatin1(c.name), report.toJson().toJsonString());
        expectations.push_back(QString::fromLatin1(c.expectations));
        m_bike.clear();
        ASSERT_TRUE(eventually([this] {
            for (quorra::QuorraModule* module : modules())
                if (module->getState() != ModuleState::DISCONNECTED)
                    return false;
            return true;
        }));
    }
    expectBlocksPass(blocks, expectations);
}

// The display's bootloader version is its serial DFU bootloader's; a display running that
// bootloader has its record but no parameter copy.
TEST_F(QorBikeLiveBlockTest, DisplayBootloaderVersionIsItsSerialBootloaders)
{
    connectivity::DeviceManager::setInstance(
        std::make_unique<connectivity::DeviceManager>(connectivity::DeviceManager::Dependencies{}, false));
    SimulatedDfuPeer::Options o;
    o.version = 0x01058000;
    auto dfu = std::make_unique<SimulatedDfuPeer>(o);
    auto device = std::make_shared<connectivity::SerialDevice>(
        dfu->devicePath(), "HMI", connectivity::USBDeviceType::QUORRA_HMI_BL,
        connectivity::SerialDevice::Timings{std::chrono::milliseconds(0), std::chrono::milliseconds(0), 0,
                                            std::chrono::milliseconds(2)});
    quorra::display::Display& display = *m_system->getDisplay();
    display.getDfuBootloader()->setSerialDevice(device);
    const bool probed = eventually([&] {
        return display.getBootloaderFWVersion().has_value() && display.getState() == ModuleState::BL_CONNECTED;
    });
    const QorBikeReport report = collect();
    display.getDfuBootloader()->handleLost(device);
    dfu.reset();
    connectivity::DeviceManager::setInstance(nullptr);
    ASSERT_TRUE(probed);
    expectBlocksPass({{QStringLiteral("display bootloader"), report.toJson().toJsonString()}},
                     {QStringLiteral(R"({"values":{"DisplayData/blFWVersion":"17137664",)"
                                     R"("DisplayData/state":"BL_CONNECTED","DisplayData/bootloaderMode":true},)"
                                     R"("absent":["DisplayData/parameters"]})")});
}

// Without a system every module counts as never heard of: the default records, nothing read.
TEST_F(QorBikeLiveBlockTest, NoSystemGivesUnknownModules)
{
    const auto source = QuorraModulesBikeSource::fromSystem(nullptr);
    const QorBikeReport report = QorBikeReport::collectBikeData(*source);
    expectBlocksPass({{QStringLiteral("no system"), report.toJson().toJsonString()}},
                     {QStringLiteral(R"({"records":["DriveUnitData","DisplayData","BatteryData"],)"
                                     R"("values":{"DriveUnitData/motorData/state":"DISCONNECTED",)"
                                     R"("DriveUnitData/motorData/rawFWVersion":0,)"
                                     R"("DriveUnitData/motorData/serialNumber":null,)"
                                     R"("DriveUnitData/torqueSensorData/parameters":{},)"
                                     R"("DisplayData/hwVersion":0,"BatteryData/bootloaderMode":false},)"
                                     R"("absent":["DriveUnitData/motorData/parameters","DisplayData/parameters"]})")});
}

} // namespace
} // namespace gantrel::core::data::test
