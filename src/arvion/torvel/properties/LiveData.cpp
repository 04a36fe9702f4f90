#include "arvion/torvel/properties/LiveData.h"

#include "arvion/torvel/properties/AnswerReader.h"

namespace gantrel::arvion::torvel::properties {

namespace {
constexpr std::size_t kMaxCalibrationErrors = ArvionModule::kCalibrationErrorBits.size();
}

LiveData::LiveData(const LiveData& other) : LockedRecord()
{
    m_values = other.snapshot();
}

void LiveData::init()
{
    std::lock_guard lock(m_mutex);
    m_values = Values{};
    m_values.calibrationErrors.reserve(kMaxCalibrationErrors);
}

bool LiveData::decode(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    const bool detailed = ArvionModule::isAtLeast(softwareVersion, 2, 2);
    // Decoded straight into the stored values under the lock: nothing is copied or allocated.
    update([&](Values& v) {
        v.temperatureControlBoard = r.s8(0);
        v.temperatureGearbox = r.s8(1);
        v.temperaturePowerBoard = r.s8(2);
        v.temperatureBattery = r.s8(3);
        v.voltageLogic = r.u16(4);
        v.voltagePower = r.u16(6);
        v.batterySoc = r.u8(8);
        v.batteryRemainingCapacity = r.u16(9);
        v.batteryDischargeState = r.flag(11);
        v.batteryChargeState = r.flag(12);
        v.batteryCurrentDelivery = r.u16(13);
        v.torvelPluggedIn = r.u8(15);
        v.supportLevel = r.u8(16);
        v.systemActive = r.u8(17);
        v.lightBrightness = r.u16(18);
        v.torqueUser = r.s16(20);
        v.cadenceUser = r.u16(22);
        v.ticks = r.u8(24);
        v.tickLastPeriod = r.u16(25);
        v.speedSensorDetected = r.u8(27);
        v.bikeSpeed = r.u16(28);
        v.maxRpmMotorSet = r.s16(30);
        v.torqueMotorSet = r.s16(32);
        v.powerFactorMotor = r.u8(34);
        v.supportLevelSet = r.u8(35);
        v.motorOnSet = r.u8(36);
        v.currentMotor = r.u16(37);
        v.torqueMotor = r.s16(39);
        v.rpmsMotor = r.s16(41);
        v.systemHour = r.u8(43);
        v.systemMinute = r.u8(44);
        v.systemSecond = r.u8(45);
        v.systemDay = r.u8(46);
        v.systemMonth = r.u8(47);
        v.systemYear = r.u8(48);
        v.motorOutputPower = r.u16(49);
        v.batteryDischargeSetState = r.u8(51);
        v.softFaultDetected = r.u8(52);
        v.hardFaultDetected = r.u8(53);
        v.rainModeActivated = r.u8(54);
        v.torvelInternalState = ArvionModule::stateOf(r.u8(55));
        if (detailed) {
            v.remoteDetected = r.bit(56, 0);
            v.batteryDetected = r.bit(56, 1);
            v.v12ConnectorBoxDetected = r.bit(56, 2);
            v.bottomBracketDetected = r.bit(56, 3);
            v.v12ConnectorBoxMosfetStatus = r.bit(57, 0);
            v.v12ConnectorBoxLightCommand = r.bit(57, 1);
            v.v12ConnectorBoxLightDisconnected = r.bit(57, 2);
            v.v12ConnectorBoxOverCurrent = r.bit(57, 3);
            v.v12ConnectorBoxPoor12V = r.bit(57, 4);
            v.v12ConnectorBoxPowerStageFail = r.bit(57, 5);
            v.v12ConnectorBoxLampCurrent = r.u8(58);
            v.remoteLightCommand = r.bit(59, 0);
        } else {
            v.remoteDetected = v.batteryDetected = v.v12ConnectorBoxDetected = v.bottomBracketDetected = std::nullopt;
            v.v12ConnectorBoxMosfetStatus = v.v12ConnectorBoxLightCommand = std::nullopt;
            v.v12ConnectorBoxLightDisconnected = v.v12ConnectorBoxOverCurrent = std::nullopt;
            v.v12ConnectorBoxPoor12V = v.v12ConnectorBoxPowerStageFail = v.remoteLightCommand = std::nullopt;
            v.v12ConnectorBoxLampCurrent = std::nullopt;
        }
        const bool calibrating = v.torvelInternalState == ArvionModule::InternalState::USER_CALIBRATION;
        v.userCalibrationSubState =
            calibrating ? ArvionModule::subStateOf(r.s8(60)) : ArvionModule::UserCalibrationSubState::NA;
        // The list keeps its capacity (reserved by init), so refilling it allocates nothing.
        v.calibrationErrors.clear();
        if (calibrating)
            ArvionModule::appendAllOf(r.u8(61), r.u8(62), v.calibrationErrors);
    });
    return true;
}

RecordJson::Members LiveData::jsonMembers() const
{
    const Values v = snapshot();
    return RecordJson(RecordJson::Nulls::LeftOut)
        .add("temperature_control_board", v.temperatureControlBoard)
        .add("temperature_gearbox", v.temperatureGearbox)
        .add("temperature_power_board", v.temperaturePowerBoard)
        .add("temperature_battery", v.temperatureBattery)
        .add("voltage_logic", v.voltageLogic)
        .add("voltage_power", v.voltagePower)
        .add("battery_soc", v.batterySoc)
        .add("battery_remaining_capacity", v.batteryRemainingCapacity)
        .add("battery_discharge_state", v.batteryDischargeState)
        .add("battery_charge_state", v.batteryChargeState)
        .add("battery_current_delivery", v.batteryCurrentDelivery)
        .add("torvel_plugged_in", v.torvelPluggedIn)
        .add("support_level", v.supportLevel)
        .add("system_active", v.systemActive)
        .add("light_brightness", v.lightBrightness)
        .add("torque_user", v.torqueUser)
        .add("cadence_user", v.cadenceUser)
        .add("ticks", v.ticks)
        .add("tick_last_period", v.tickLastPeriod)
        .add("speed_sensor_detected", v.speedSensorDetected)
        .add("bike_speed", v.bikeSpeed)
        .add("max_rpm_motor_set", v.maxRpmMotorSet)
        .add("torque_motor_set", v.torqueMotorSet)
        .add("power_factor_motor", v.powerFactorMotor)
        .add("support_level_set", v.supportLevelSet)
        .add("motor_on_set", v.motorOnSet)
        .add("current_motor", v.currentMotor)
        .add("torque_motor", v.torqueMotor)
        .add("rpms_motor", v.rpmsMotor)
        .add("system_hour", v.systemHour)
        .add("system_minute", v.systemMinute)
        .add("system_second", v.systemSecond)
        .add("system_day", v.systemDay)
        .add("system_month", v.systemMonth)
        .add("system_year", v.systemYear)
        .add("motor_output_power", v.motorOutputPower)
        .add("battery_discharge_set_state", v.batteryDischargeSetState)
        .add("soft_fault_detected", v.softFaultDetected)
        .add("hard_fault_detected", v.hardFaultDetected)
        .add("rain_mode_activated", v.rainModeActivated)
        .add("torvel_internal_state", v.torvelInternalState)
        .add("remote_detected", v.remoteDetected)
        .add("battery_detected", v.batteryDetected)
        .add("v12_connector_box_detected", v.v12ConnectorBoxDetected)
        .add("bottom_bracket_detected", v.bottomBracketDetected)
        .add("v12_connector_box_mosfet_status", v.v12ConnectorBoxMosfetStatus)
        .add("v12_connector_box_light_command", v.v12ConnectorBoxLightCommand)
        .add("v12_connector_box_light_disconnected", v.v12ConnectorBoxLightDisconnected)
        .add("v12_connector_box_over_current", v.v12ConnectorBoxOverCurrent)
        .add("v12_connector_box_poor_12V", v.v12ConnectorBoxPoor12V)
        .add("v12_connector_box_power_stage_fail", v.v12ConnectorBoxPowerStageFail)
        .add("v12_connector_box_lamp_current", v.v12ConnectorBoxLampCurrent)
        .add("remote_light_command", v.remoteLightCommand)
        .add("user_calibration_sub_state", v.userCalibrationSubState)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
