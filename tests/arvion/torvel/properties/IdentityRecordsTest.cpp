// Identity, usage, diagnosis, command and component records and their decoders.
#include "arvion/torvel/properties/BootloaderFactoryData.h"
#include "arvion/torvel/properties/BottomBracketOEMData.h"
#include "arvion/torvel/properties/BottomBracketProductionData.h"
#include "arvion/torvel/properties/BottomBracketUsageData.h"
#include "arvion/torvel/properties/CommandData.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "arvion/torvel/properties/RemoteOEMData.h"
#include "arvion/torvel/properties/RemoteProductionData.h"
#include "arvion/torvel/properties/SystemInfoData.h"
#include "arvion/torvel/properties/TorvelOEMData.h"
#include "arvion/torvel/properties/TorvelProductionData.h"
#include "arvion/torvel/properties/TorvelUsageData.h"
#include "arvion/torvel/properties/V12ConnectorBoxLightInfo.h"
#include "arvion/torvel/properties/V12ConnectorBoxProductionData.h"

#include "arvion/torvel/TorvelFrames.h"
#include "utility/PropertyChangeListener.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using gantrel::arvion::ArvionModule;
using MODULE = ArvionModule::MODULE;
namespace props = gantrel::arvion::torvel::properties;

namespace {

QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

TEST(IdentityRecords, SystemInfoVersionsAndStatusVersion)
{
    const auto p = torveltest::buildFrames({QStringLiteral("sysinfo minor=9 major=1"),
                                            QStringLiteral("sysinfo minor=21 major=2 remote_sw=0x0203"),
                                            QStringLiteral("sysinfo minor=120 major=1")});
    props::SystemInfoData data;
    std::atomic<double> status{0.0};
    const double expected[] = {1.09, 2.21, 1.12};
    for (std::size_t i = 0; i < p.size(); ++i) {
        ASSERT_TRUE(data.decode(p[i], &status));
        EXPECT_DOUBLE_EQ(*data.snapshot().torvelSoftwareVersion, expected[i]);
        EXPECT_DOUBLE_EQ(status.load(), expected[i]);
        if (i == 1) {
            EXPECT_DOUBLE_EQ(*data.snapshot().remoteSoftwareVersion, 2.03);
        }
    }
}

TEST(IdentityRecords, SystemInfoOf39BytesChangesNothingNotEvenTheStatus)
{
    const auto p = torveltest::buildFrame(QStringLiteral("sysinfo minor=11 major=2"));
    props::SystemInfoData data;
    std::atomic<double> status{1.5};
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    data.addPropertyChangeListener(listener);
    EXPECT_FALSE(data.decode(torveltest::prefix(p, 39), &status));
    EXPECT_DOUBLE_EQ(status.load(), 1.5);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(data.snapshot().torvelSoftwareVersion.has_value());
    ASSERT_TRUE(data.decode(p, &status));
    EXPECT_DOUBLE_EQ(status.load(), 2.11);
    EXPECT_EQ(changes, 1);
}

TEST(IdentityRecords, SystemInfoDetectionFlagsFrom202)
{
    const auto p = torveltest::buildFrames({QStringLiteral("sysinfo minor=10 major=2 detected=0x05"),
                                            QStringLiteral("sysinfo minor=1 major=2 detected=0x05")});
    props::SystemInfoData data;
    ASSERT_TRUE(data.decode(p[0]));
    auto v = data.snapshot();
    EXPECT_EQ(v.remoteDetected, true);
    EXPECT_EQ(v.batteryDetected, false);
    EXPECT_EQ(v.v12ConnectorBoxDetected, true);
    EXPECT_EQ(v.bottomBracketDetected, false);
    ASSERT_TRUE(data.decode(p[1]));
    v = data.snapshot();
    EXPECT_FALSE(v.remoteDetected.has_value());
    EXPECT_FALSE(v.bottomBracketDetected.has_value());
}

TEST(IdentityRecords, SystemInfoVariantsBatteryTextAndBottomBracketPattern)
{
    struct Case
    {
        const char *command;
        const char *batteryHw;
        MODULE battery, torvel, remote, box, bottomBracket;
    };
    const Case cases[] = {
        {"sysinfo battery_variant=2 battery_hw1=0x0A battery_hw2=0x1F", "0A 1F", MODULE::VESSA_250X, MODULE::ARVION,
         MODULE::NA, MODULE::NA, MODULE::NA},
        {"sysinfo battery_variant=1 battery_hw1=0x0A battery_hw2=0x1F torvel_variant=2 remote_variant=3 box_variant=1 "
         "bb_serial=1220123456",
         "7946", MODULE::VESSA_250, MODULE::FERROW, MODULE::REMOTEKZ, MODULE::V12CB, MODULE::BB_BRENNA_G2},
        {"sysinfo battery_variant=2 battery_hw1=0xFF battery_hw2=0x01 torvel_variant=4 remote_variant=5 box_variant=2 "
         "bb_serial=1234567890",
         "FF 01", MODULE::VESSA_250X, MODULE::ARVION, MODULE::NA, MODULE::NA, MODULE::BB_BRENNA},
        {"sysinfo battery_variant=3 battery_hw1=0x0A battery_hw2=0x1B torvel_variant=0 remote_variant=4 "
         "bb_serial=122012345 ignored=0xFF",
         "6922", MODULE::NA, MODULE::ARVION, MODULE::REMOTEMZ, MODULE::NA, MODULE::BB_BRENNA},
    };
    props::SystemInfoData data;
    for (const Case &c : cases) {
        ASSERT_TRUE(data.decode(torveltest::buildFrame(QString::fromLatin1(c.command))));
        const auto v = data.snapshot();
        EXPECT_EQ(v.batteryHardwareVersion, QString::fromLatin1(c.batteryHw)) << c.command;
        EXPECT_EQ(v.batteryVersion, c.battery) << c.command;
        EXPECT_EQ(v.torvelVersion, c.torvel) << c.command;
        EXPECT_EQ(v.remoteVersion, c.remote) << c.command;
        EXPECT_EQ(v.v12ConnectorBoxVersion, c.box) << c.command;
        EXPECT_EQ(v.bottomBracketVersion, c.bottomBracket) << c.command;
    }
    EXPECT_EQ(props::SystemInfoData::checkPattern(0), MODULE::NA);
    EXPECT_EQ(props::SystemInfoData::checkPattern(4294967295), MODULE::BB_BRENNA);
    EXPECT_EQ(props::SystemInfoData::checkPattern(9920999999), MODULE::BB_BRENNA_G2);
}

TEST(IdentityRecords, JsonNullPoliciesBeforeTheFirstAnswer)
{
    const QJsonObject system = parsed(props::SystemInfoData().toJson());
    EXPECT_EQ(system.size(), 23);
    for (const auto &value : system)
        EXPECT_TRUE(value.isNull());
    EXPECT_EQ(props::TorvelProductionData().toJson(), QStringLiteral("{}"));
    EXPECT_EQ(props::TorvelOEMData().toJson(), QStringLiteral("{}"));
    EXPECT_EQ(parsed(props::TorvelUsageData().toJson()).size(), 21);
}

TEST(IdentityRecords, SystemInfoJsonInOrderWithNames)
{
    props::SystemInfoData data;
    ASSERT_TRUE(data.decode(torveltest::buildFrame(
        QStringLiteral("sysinfo minor=2 major=2 remote_serial=0xFFFFFFFF state=0xFF torvel_variant=3 detected=1"))));
    const QString json = data.toJson();
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"torvel_software_version\":2.02,\"remote_version\":\"NA\",")));
    const QJsonObject o = parsed(json);
    EXPECT_EQ(o.value(QStringLiteral("remote_serial_number")).toDouble(), 4294967295.0);
    EXPECT_EQ(o.value(QStringLiteral("torvel_internal_state")).toString(), QStringLiteral("OPERATIONAL"));
    EXPECT_EQ(o.value(QStringLiteral("torvel_version")).toString(), QStringLiteral("PALVIN"));
    EXPECT_EQ(o.value(QStringLiteral("remote_detected")).toBool(), true);
}

TEST(IdentityRecords, ProductionAnswerFillsBothRecords)
{
    const auto p = torveltest::buildFrame(
        QStringLiteral("production serial=0xFFFFFFFF motor=7 year=23 month=4 facility=9 variant=2 connector_v=513"));
    props::TorvelProductionData production;
    props::BootloaderFactoryData factory;
    EXPECT_FALSE(production.decode(torveltest::prefix(p, 28)));
    EXPECT_FALSE(factory.decode(torveltest::prefix(p, 28)));
    ASSERT_TRUE(production.decode(p));
    ASSERT_TRUE(factory.decode(p));
    const auto v = production.snapshot();
    EXPECT_EQ(v.torvelVersion, MODULE::FERROW);
    EXPECT_EQ(v.torvelSerialNumber, 4294967295);
    EXPECT_EQ(v.connectorBoardVersion, 513);
    EXPECT_EQ(v.productionFacility, 9);
    EXPECT_EQ(factory.snapshot().torvelVersion, MODULE::FERROW);
    const QString json = production.toJson();
    EXPECT_TRUE(json.startsWith(QStringLiteral("{\"torvel_version\":\"FERROW\",\"torvel_serial_number\":4294967295,")));
    EXPECT_EQ(parsed(json).size(), 14);
}

TEST(IdentityRecords, OemBikeSerialFromTwoPlaces)
{
    // The twelve serial bytes 00..00 01 split as bytes 4-7 and 29-36.
    const auto p = torveltest::buildFrame(
        QStringLiteral("pack <I4sIIIBBBBBI8s 42 b:\x01\x02\x03\x04 5 6 7 23 1 2 3 4 0xFFFFFFFF b:ABCDEFG\x01"));
    props::TorvelOEMData data;
    ASSERT_EQ(p.size(), 37u);
    EXPECT_FALSE(data.decode(torveltest::prefix(p, 36)));
    ASSERT_TRUE(data.decode(p));
    const auto v = data.snapshot();
    QByteArray serial = torveltest::toArray(p).mid(4, 4) + torveltest::toArray(p).mid(29, 8);
    EXPECT_EQ(v.bikeSerialNumber,
              ArvionModule::formatAsciiToString(*ArvionModule::bike_serial_number_process_to_show(serial)));
    EXPECT_EQ(v.bikeSerialNumber->size(), 14);
    EXPECT_EQ(v.oemSerialNumber, 42);
    EXPECT_EQ(v.bikeAssemblyFacility, 4294967295);
    EXPECT_EQ(v.bikeAssemblyYear, 23);
    EXPECT_TRUE(data.toJson().startsWith(QStringLiteral("{\"oem_serial_number\":42,\"bike_serial_number\":")));
}

TEST(IdentityRecords, UsageFieldsSignsAndSpeeds)
{
    const auto p = torveltest::buildFrame(
        QStringLiteral("usage mileage=10000 max_cb=-10 min_cb=-10 on_time=-1 battery1=0xFFFFFFFF bb5=7 with_support=25 "
                       "under_command=27 without_support=32 skip=0x55 skip2=0x5555"));
    props::TorvelUsageData data;
    EXPECT_FALSE(data.decode(torveltest::prefix(p, 62)));
    ASSERT_TRUE(data.decode(p));
    const auto v = data.snapshot();
    EXPECT_EQ(v.totalMileage, 10000);
    EXPECT_EQ(v.maxTempControlBoard, -10);
    EXPECT_EQ(v.minTempControlBoard, -10);
    EXPECT_EQ(v.totalMotorOnTime, -1);
    EXPECT_EQ(v.serialNumberBattery[0], 4294967295);
    EXPECT_EQ(v.serialNumberBottomBracket[4], 7);
    EXPECT_EQ(v.maxSpeedWithSupport, 25);
    EXPECT_EQ(v.maxSpeedUnderCommand, 27);
    EXPECT_EQ(v.maxSpeedWithoutSupport, 32);
    EXPECT_TRUE(data.toJson().contains(
        QStringLiteral("\"max_speed_under_command\":27,\"max_speed_with_support\":25,\"max_speed_without_support\":32,"
                       "\"serial_number_battery_1\":4294967295")));
}

TEST(IdentityRecords, DiagnosisFaultsAndSourceOfError)
{
    using Fault = props::DiagnosisData::DiagnosisFault;
    struct Case
    {
        const char *command;
        QList<Fault> faults;
        int source;
    };
    const std::vector<Case> cases = {
        {"diagnosis", {}, -2},
        {"diagnosis c11=33", {{2, 33}}, 3},
        {"diagnosis c1=5 c2=10", {{1, 5}, {1, 10}}, 1},
        {"diagnosis c1=155", {{1, 155}}, 11},
        {"diagnosis c1=40", {{1, 40}}, -1},
        {"diagnosis c1=10 c11=150 state=3", {{1, 10}, {2, 150}}, 1},
        {"diagnosis c25=7", {{2, 7}}, 1},
        {"diagnosis c3=2", {{1, 2}}, 2},
        {"diagnosis c4=31", {{1, 31}}, 4},
        {"diagnosis c4=32", {{1, 32}}, 6},
        {"diagnosis c4=150 c5=151", {{1, 150}, {1, 151}}, -1},
    };
    QStringList commands;
    for (const Case &c : cases)
        commands << QString::fromLatin1(c.command);
    const auto p = torveltest::buildFrames(commands);
    props::DiagnosisData data;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(data.decode(p[i]));
        EXPECT_EQ(data.getFaults(), cases[i].faults) << cases[i].command;
        EXPECT_EQ(data.getSourceOfError(), cases[i].source) << cases[i].command;
    }
    EXPECT_EQ(data.getFaultState(), 0);
    ASSERT_TRUE(data.decode(p[5]));
    EXPECT_FALSE(data.decode(torveltest::prefix(p[1], 25)));
    EXPECT_EQ(data.getFaults(), (QList<Fault>{{1, 10}, {2, 150}}));
    EXPECT_EQ(data.getFaultState(), 3);
}

TEST(IdentityRecords, CommandValues)
{
    const auto p = torveltest::buildFrame(QStringLiteral("command testing=-1 power=1 torque=65535 max_speed=-1"));
    props::CommandData data;
    EXPECT_FALSE(data.decode(torveltest::prefix(p, 5)));
    ASSERT_TRUE(data.decode(p));
    const auto v = data.snapshot();
    EXPECT_EQ(v.testingActive, -1);
    EXPECT_EQ(v.powerMotorActive, 1);
    EXPECT_EQ(v.torqueOnMotor, 65535);
    EXPECT_EQ(v.maxSpeedMotor, -1);
}

TEST(ComponentRecords, LightInfoProductionAndUsage)
{
    const auto p = torveltest::buildFrames({QStringLiteral("light saved=25 calculated=3 reserved=10"),
                                            QStringLiteral("bbproduction serial=0x12345678 year=22 month=11 day=30"),
                                            QStringLiteral("pack <H 10000")});
    props::V12ConnectorBoxLightInfo light;
    props::BottomBracketProductionData production;
    props::BottomBracketUsageData usage;
    EXPECT_FALSE(light.decode(torveltest::prefix(p[0], 2)));
    ASSERT_TRUE(light.decode(p[0]));
    EXPECT_EQ(light.snapshot().lightSavedCurrent, 250);
    EXPECT_EQ(light.toJson(), QStringLiteral("{\"light_saved_current\":250,\"light_calculated\":3,\"reserved_soc\":10}"));
    EXPECT_FALSE(production.decode(torveltest::prefix(p[1], 6)));
    ASSERT_TRUE(production.decode(p[1]));
    EXPECT_EQ(production.snapshot().bottomBracketSerialNumber, 305419896);
    EXPECT_EQ(production.toJson(), QStringLiteral("{\"bottom_bracket_serial_number\":305419896,\"production_year\":22,"
                                                  "\"production_month\":11,\"production_day\":30}"));
    EXPECT_FALSE(usage.decode(torveltest::prefix(p[2], 1)));
    ASSERT_TRUE(usage.decode(p[2]));
    EXPECT_EQ(usage.toJson(), QStringLiteral("{\"total_mileage\":10000}"));
    EXPECT_EQ(props::BottomBracketUsageData().toJson(), QStringLiteral("{\"total_mileage\":null}"));
}

TEST(ComponentRecords, VariantsOfRemoteAndConnectorBox)
{
    struct Case
    {
        int variant;
        MODULE remote, box;
    };
    const Case cases[] = {{3, MODULE::REMOTEKZ, MODULE::NA},
                          {0, MODULE::NA, MODULE::NA},
                          {5, MODULE::NA, MODULE::NA},
                          {1, MODULE::REMOTEK, MODULE::V12CB},
                          {2, MODULE::REMOTETZ, MODULE::NA}};
    props::RemoteProductionData remote;
    props::V12ConnectorBoxProductionData box;
    for (const Case &c : cases) {
        const auto p = torveltest::buildFrame(QStringLiteral("component serial=9 variant=%1 hw=4").arg(c.variant));
        ASSERT_TRUE(remote.decode(p));
        ASSERT_TRUE(box.decode(p));
        EXPECT_EQ(remote.snapshot().version, c.remote) << c.variant;
        EXPECT_EQ(box.snapshot().version, c.box) << c.variant;
    }
    EXPECT_EQ(
        remote.toJson(),
        QStringLiteral("{\"remote_serial_number\":9,\"remote_version\":\"REMOTETZ\",\"remote_hardware_version\":4}"));
    EXPECT_EQ(box.toJson(), QStringLiteral("{\"v12_connector_box_serial_number\":9,\"v12_connector_box_version\":\"NA\","
                                           "\"v12_connector_box_hardware_version\":4}"));
    EXPECT_FALSE(remote.decode(torveltest::prefix(torveltest::buildFrame(QStringLiteral("component")), 5)));
}

TEST(ComponentRecords, RemoteBikeNameAndDefault)
{
    const auto p = torveltest::buildFrames({QStringLiteral("pack <14s b:00000000000000"), QStringLiteral("pack <14x"),
                                            QStringLiteral("pack <14sB b:My_bike 0"),
                                            QStringLiteral("pack <14s b:0000000000000")});
    props::RemoteOEMData data;
    const QString expected[] = {QStringLiteral("VELKO arvion"), QStringLiteral("VELKO arvion"),
                                QStringLiteral("My_bike"), QStringLiteral("0000000000000")};
    for (std::size_t i = 0; i < p.size(); ++i) {
        ASSERT_TRUE(data.decode(p[i]));
        EXPECT_EQ(data.snapshot().bikeName, expected[i]) << i;
    }
    EXPECT_FALSE(data.decode(torveltest::prefix(p[0], 13)));
    EXPECT_EQ(data.toJson(), QStringLiteral("{\"bike_name\":\"0000000000000\"}"));
}

TEST(ComponentRecords, BottomBracketOemSerialsFromTwoPlaces)
{
    const auto p = torveltest::buildFrame(QStringLiteral("pack <4s4sI8s4s b:ABCD b:KEY1 2150 b:EFGHIJKL b:KEY2"));
    ASSERT_EQ(p.size(), 24u);
    props::BottomBracketOEMData data;
    EXPECT_FALSE(data.decode(torveltest::prefix(p, 23)));
    EXPECT_FALSE(data.snapshot().wheelLength.has_value());
    ASSERT_TRUE(data.decode(p));
    const auto v = data.snapshot();
    // Last byte 'L' is neither 1 nor 2: the bytes pass through unchanged.
    EXPECT_EQ(v.bikeSerialNumber, QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(v.keySerialNumber, QStringLiteral("KEY1KEY2"));
    EXPECT_EQ(v.wheelLength, 2150);
    EXPECT_EQ(data.toJson(), QStringLiteral("{\"bike_serial_number\":\"ABCDEFGHIJKL\",\"key_serial_number\":\"KEY1KEY2\","
                                            "\"wheel_length\":2150}"));
}
