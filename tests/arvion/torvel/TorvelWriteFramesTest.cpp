// The drive configuration frame taken from a configuration record: the values it carries, the
// fixed PID terms, and no frame from a record that lacks one of them.
#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/ConfigurationData.h"

#include <gtest/gtest.h>

using gantrel::arvion::torvel::TorvelWriteFrames;
using gantrel::arvion::torvel::properties::ConfigurationValues;

namespace {

// A record as a configuration answer fills it, with PID terms, remote settings and torque
// offset that the frame does not take from it.
ConfigurationValues fullRecord()
{
    ConfigurationValues v;
    v.shaftOffset = 512;
    v.pidControllerConfP = 1;
    v.pidControllerConfI = 2;
    v.pidControllerConfD = 3;
    v.wheelDiameter = 2200;
    v.bikeMaxGearRatio = 40;
    v.maxBikeSpeed = 700;
    v.maxMotorRpmNoSs = 4000;
    v.remoteEnabled = true;
    v.defaultSupportLevel = 2;
    v.logsEnabled = true;
    v.maxWattsLevel1 = 150;
    v.maxWattsLevel2 = 250;
    v.maxWattsLevel3 = 350;
    v.logsPeriod = 10;
    v.batteryModeEnabled = false;
    v.controlBoardTempSensorOffset = 5;
    v.gearTempSensorOffset = -3;
    v.powerBoardTempSensorOffset = 0;
    v.remoteDirection = 1;
    v.remoteRawTouchSensitivity = 300;
    v.remoteSwipeEnabled = true;
    v.remoteSwipeTimeout = 30;
    v.v12ConnectorBoxEnabled = true;
    v.torqueOffset = -77;
    v.wheelLengthAdjustment = 4;
    v.touchSensitivityPercentage = 55;
    return v;
}

TEST(TorvelConfigurationFrameTest, AFullRecordGivesItsFrameWithTheFixedPidTerms)
{
    const auto configuration = TorvelWriteFrames::configuration(fullRecord());
    ASSERT_TRUE(configuration.has_value());
    EXPECT_EQ(TorvelWriteFrames::configurationFrame(*configuration).toHex(),
              QByteArray("03010002f4010f000000980828bc02a00f5a025a9600fa005e010a00a5fffd05fd005a00000400000000"));
}

TEST(TorvelConfigurationFrameTest, ARecordLackingAFrameValueGivesNoFrame)
{
    using Drop = void (*)(ConfigurationValues&);
    const std::pair<const char*, Drop> missing[] = {
        {"shaftOffset", [](ConfigurationValues& v) { v.shaftOffset.reset(); }},
        {"wheelDiameter", [](ConfigurationValues& v) { v.wheelDiameter.reset(); }},
        {"bikeMaxGearRatio", [](ConfigurationValues& v) { v.bikeMaxGearRatio.reset(); }},
        {"maxBikeSpeed", [](ConfigurationValues& v) { v.maxBikeSpeed.reset(); }},
        {"maxMotorRpmNoSs", [](ConfigurationValues& v) { v.maxMotorRpmNoSs.reset(); }},
        {"remoteEnabled", [](ConfigurationValues& v) { v.remoteEnabled.reset(); }},
        {"defaultSupportLevel", [](ConfigurationValues& v) { v.defaultSupportLevel.reset(); }},
        {"logsEnabled", [](ConfigurationValues& v) { v.logsEnabled.reset(); }},
        {"maxWattsLevel1", [](ConfigurationValues& v) { v.maxWattsLevel1.reset(); }},
        {"maxWattsLevel2", [](ConfigurationValues& v) { v.maxWattsLevel2.reset(); }},
        {"maxWattsLevel3", [](ConfigurationValues& v) { v.maxWattsLevel3.reset(); }},
        {"logsPeriod", [](ConfigurationValues& v) { v.logsPeriod.reset(); }},
        {"batteryModeEnabled", [](ConfigurationValues& v) { v.batteryModeEnabled.reset(); }},
        {"controlBoardTempSensorOffset", [](ConfigurationValues& v) { v.controlBoardTempSensorOffset.reset(); }},
        {"gearTempSensorOffset", [](ConfigurationValues& v) { v.gearTempSensorOffset.reset(); }},
        {"powerBoardTempSensorOffset", [](ConfigurationValues& v) { v.powerBoardTempSensorOffset.reset(); }},
        {"v12ConnectorBoxEnabled", [](ConfigurationValues& v) { v.v12ConnectorBoxEnabled.reset(); }},
        {"wheelLengthAdjustment", [](ConfigurationValues& v) { v.wheelLengthAdjustment.reset(); }},
    };
    for (const auto& [name, drop] : missing) {
        ConfigurationValues record = fullRecord();
        drop(record);
        EXPECT_FALSE(TorvelWriteFrames::configuration(record).has_value()) << name;
    }
    // Values the frame does not carry may be missing.
    ConfigurationValues record = fullRecord();
    record.pidControllerConfP.reset();
    record.remoteDirection.reset();
    record.remoteRawTouchSensitivity.reset();
    record.remoteSwipeEnabled.reset();
    record.remoteSwipeTimeout.reset();
    record.torqueOffset.reset();
    record.touchSensitivityPercentage.reset();
    EXPECT_TRUE(TorvelWriteFrames::configuration(record).has_value());
}

} // namespace
