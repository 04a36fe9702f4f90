#include "arvion/torvel/properties/ConfigurationData.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/AnswerReader.h"

#include <algorithm>
#include <cmath>

namespace gantrel::arvion::torvel::properties {

std::int32_t ConfigurationData::nearest(float v)
{
    return static_cast<std::int32_t>(std::floor(v + 0.5f));
}

std::int32_t ConfigurationData::limitPercent(std::int32_t percent)
{
    percent = std::min(percent, 100);
    return percent < 2 ? 1 : percent;
}

void ConfigurationData::decodeTouchSensitivity(ConfigurationValues& values, std::int32_t raw, std::int32_t percentage,
                                               double softwareVersion)
{
    values.remoteRawTouchSensitivity = raw;
    if (ArvionModule::isAtLeast(softwareVersion, 2, 11)) {
        values.touchSensitivityPercentage = percentage;
        return;
    }
    const float level = raw >= 361 ? 10.0f - static_cast<float>((raw - 360) * 10) / 20.0f
                                   : static_cast<float>((360 - raw) * 10) / 210.0f + 10.0f;
    values.touchSensitivityPercentage = limitPercent(5 * nearest(level));
}

bool ConfigurationData::decode(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    Values v;
    v.shaftOffset = r.u16(0);
    v.pidControllerConfP = r.u16(2);
    v.pidControllerConfI = r.u16(4);
    v.pidControllerConfD = r.u16(6);
    v.wheelDiameter = r.u16(8);
    v.bikeMaxGearRatio = r.u8(10);
    v.maxBikeSpeed = r.u16(11);
    v.maxMotorRpmNoSs = r.u16(13);
    v.remoteEnabled = r.flag(15);
    v.defaultSupportLevel = r.u8(16);
    v.logsEnabled = r.flag(17);
    v.maxWattsLevel1 = r.u16(18);
    v.maxWattsLevel2 = r.u16(20);
    v.maxWattsLevel3 = r.u16(22);
    v.logsPeriod = r.u16(24);
    v.batteryModeEnabled = r.flag(26);
    v.controlBoardTempSensorOffset = r.s8(27);
    v.gearTempSensorOffset = r.s8(28);
    v.powerBoardTempSensorOffset = r.s8(29);
    v.remoteDirection = r.s8(30);
    v.remoteSwipeEnabled = r.flag(33);
    v.remoteSwipeTimeout = r.u8(34);
    v.v12ConnectorBoxEnabled = r.flag(35);
    v.torqueOffset = r.s16(36);
    v.wheelLengthAdjustment = r.s8(38);
    decodeTouchSensitivity(v, r.u16(31), r.u8(39), softwareVersion);
    store(v);
    return true;
}

QByteArray ConfigurationData::encodeDataToWrite(int direction, int touch, int swipe, int swipeTimeout, int rawMode,
                                                double softwareVersion)
{
    return TorvelWriteFrames::remoteConfigurationFrame(direction, touch, swipe, swipeTimeout, rawMode, softwareVersion);
}

RecordJson::Members ConfigurationData::jsonMembers() const
{
    const Values v = snapshot();
    return RecordJson(RecordJson::Nulls::Written)
        .add("shaft_offset", v.shaftOffset)
        .add("pid_controller_conf_p", v.pidControllerConfP)
        .add("pid_controller_conf_i", v.pidControllerConfI)
        .add("pid_controller_conf_d", v.pidControllerConfD)
        .add("wheel_diameter", v.wheelDiameter)
        .add("bike_max_gear_ratio", v.bikeMaxGearRatio)
        .add("max_bike_speed", v.maxBikeSpeed)
        .add("max_motor_rpm_no_ss", v.maxMotorRpmNoSs)
        .add("remote_enabled", v.remoteEnabled)
        .add("default_support_level", v.defaultSupportLevel)
        .add("logs_enabled", v.logsEnabled)
        .add("max_watts_level_1", v.maxWattsLevel1)
        .add("max_watts_level_2", v.maxWattsLevel2)
        .add("max_watts_level_3", v.maxWattsLevel3)
        .add("logs_period", v.logsPeriod)
        .add("battery_mode_enabled", v.batteryModeEnabled)
        .add("control_board_temp_sensor_offset", v.controlBoardTempSensorOffset)
        .add("gear_temp_sensor_offset", v.gearTempSensorOffset)
        .add("power_board_temp_sensor_offset", v.powerBoardTempSensorOffset)
        .add("remote_direction", v.remoteDirection)
        .add("remote_raw_touch_sensitivity", v.remoteRawTouchSensitivity)
        .add("remote_swipe_enabled", v.remoteSwipeEnabled)
        .add("remote_swipe_timeout", v.remoteSwipeTimeout)
        .add("v12_connector_box_enabled", v.v12ConnectorBoxEnabled)
        .add("torque_offset", v.torqueOffset)
        .add("wheel_length_adjustment", v.wheelLengthAdjustment)
        .add("touch_sensitivity_percentage", v.touchSensitivityPercentage)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
