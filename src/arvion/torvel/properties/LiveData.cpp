#include "arvion/torvel/properties/LiveData.h"

#include "arvion/torvel/properties/AnswerReader.h"

#include <array>

namespace gantrel::arvion::torvel::properties {

namespace {
constexpr std::size_t kMaxCalibrationErrors = ArvionModule::kCalibrationErrorBits.size();

// ArvionModule::stateOf for every byte, looked up rather than searched (the first row of a code
// wins, as there).
constexpr auto kStateOfCode = [] {
    std::array<std::optional<ArvionModule::InternalState>, 256> found{};
    for (const auto& row : ArvionModule::kStateCodes)
        if (!found[row.code])
            found[row.code] = row.state;
    std::array<ArvionModule::InternalState, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code)
        table[code] = found[code].value_or(ArvionModule::InternalState::NA);
    return table;
}();

static_assert(
    [] {
        for (const auto& row : ArvionModule::kCalibrationErrorBits)
            if (row.byteIndex < 0 || row.byteIndex > 1 || row.bit < 0 || row.bit > 7)
                return false;
        return true;
    }(),
    "each calibration error is a bit of one of the two flag bytes");

// Writes every value of one frame. Engaged: the record holds a frame of the same shape (each
// value written here present, the detection values absent exactly when not detailed), so only
// the values are stored and not their presence.
template <bool Engaged>
void writeFrame(LiveDataValues& v, const AnswerReader::Fitted<LiveData::kPayloadSize>& r, bool detailed)
{
    const auto put = [](auto& field, auto value) {
        if constexpr (Engaged)
            *field = value;
        else
            field = value;
    };
    put(v.temperatureControlBoard, r.s8<0>());
    put(v.temperatureGearbox, r.s8<1>());
    put(v.temperaturePowerBoard, r.s8<2>());
    put(v.temperatureBattery, r.s8<3>());
    put(v.voltageLogic, r.u16<4>());
    put(v.voltagePower, r.u16<6>());
    put(v.batterySoc, r.u8<8>());
    put(v.batteryRemainingCapacity, r.u16<9>());
    put(v.batteryDischargeState, r.flag<11>());
    put(v.batteryChargeState, r.flag<12>());
    put(v.batteryCurrentDelivery, r.u16<13>());
    put(v.torvelPluggedIn, r.u8<15>());
    put(v.supportLevel, r.u8<16>());
    put(v.systemActive, r.u8<17>());
    put(v.lightBrightness, r.u16<18>());
    put(v.torqueUser, r.s16<20>());
    put(v.cadenceUser, r.u16<22>());
    put(v.ticks, r.u8<24>());
    put(v.tickLastPeriod, r.u16<25>());
    put(v.speedSensorDetected, r.u8<27>());
    put(v.bikeSpeed, r.u16<28>());
    put(v.maxRpmMotorSet, r.s16<30>());
    put(v.torqueMotorSet, r.s16<32>());
    put(v.powerFactorMotor, r.u8<34>());
    put(v.supportLevelSet, r.u8<35>());
    put(v.motorOnSet, r.u8<36>());
    put(v.currentMotor, r.u16<37>());
    put(v.torqueMotor, r.s16<39>());
    put(v.rpmsMotor, r.s16<41>());
    put(v.systemHour, r.u8<43>());
    put(v.systemMinute, r.u8<44>());
    put(v.systemSecond, r.u8<45>());
    put(v.systemDay, r.u8<46>());
    put(v.systemMonth, r.u8<47>());
    put(v.systemYear, r.u8<48>());
    put(v.motorOutputPower, r.u16<49>());
    put(v.batteryDischargeSetState, r.u8<51>());
    put(v.softFaultDetected, r.u8<52>());
    put(v.hardFaultDetected, r.u8<53>());
    put(v.rainModeActivated, r.u8<54>());
    put(v.torvelInternalState, kStateOfCode[static_cast<std::size_t>(r.u8<55>())]);
    if (detailed) {
        put(v.remoteDetected, r.bit<56, 0>());
        put(v.batteryDetected, r.bit<56, 1>());
        put(v.v12ConnectorBoxDetected, r.bit<56, 2>());
        put(v.bottomBracketDetected, r.bit<56, 3>());
        put(v.v12ConnectorBoxMosfetStatus, r.bit<57, 0>());
        put(v.v12ConnectorBoxLightCommand, r.bit<57, 1>());
        put(v.v12ConnectorBoxLightDisconnected, r.bit<57, 2>());
        put(v.v12ConnectorBoxOverCurrent, r.bit<57, 3>());
        put(v.v12ConnectorBoxPoor12V, r.bit<57, 4>());
        put(v.v12ConnectorBoxPowerStageFail, r.bit<57, 5>());
        put(v.v12ConnectorBoxLampCurrent, r.u8<58>());
        put(v.remoteLightCommand, r.bit<59, 0>());
    } else if constexpr (!Engaged) {
        v.remoteDetected = v.batteryDetected = v.v12ConnectorBoxDetected = v.bottomBracketDetected = std::nullopt;
        v.v12ConnectorBoxMosfetStatus = v.v12ConnectorBoxLightCommand = std::nullopt;
        v.v12ConnectorBoxLightDisconnected = v.v12ConnectorBoxOverCurrent = std::nullopt;
        v.v12ConnectorBoxPoor12V = v.v12ConnectorBoxPowerStageFail = v.remoteLightCommand = std::nullopt;
        v.v12ConnectorBoxLampCurrent = std::nullopt;
    }
    const bool calibrating = *v.torvelInternalState == ArvionModule::InternalState::USER_CALIBRATION;
    put(v.userCalibrationSubState,
        calibrating ? ArvionModule::subStateOf(r.s8<60>()) : ArvionModule::UserCalibrationSubState::NA);
    // The list keeps its capacity (reserved by init), so refilling it allocates nothing. Every
    // error is written in table order and only those whose bit is set are kept: no branch per
    // bit.
    if (calibrating) {
        const std::uint32_t flags[2] = {static_cast<std::uint32_t>(r.u8<61>()), static_cast<std::uint32_t>(r.u8<62>())};
        v.calibrationErrors.resize(kMaxCalibrationErrors);
        ArvionModule::UserCalibrationError* const out = v.calibrationErrors.data();
        std::size_t kept = 0;
        for (const auto& row : ArvionModule::kCalibrationErrorBits) {
            out[kept] = row.error;
            kept += (flags[row.byteIndex] >> row.bit) & 1U;
        }
        v.calibrationErrors.resize(kept);
    } else {
        v.calibrationErrors.clear();
    }
}

} // namespace

LiveData::LiveData(const LiveData& other) : LockedRecord()
{
    m_values = other.snapshot();
    m_values.calibrationErrors.reserve(kMaxCalibrationErrors);
}

void LiveData::init()
{
    std::lock_guard lock(m_mutex);
    m_values = Values{};
    m_values.calibrationErrors.reserve(kMaxCalibrationErrors);
    m_shape = Shape::Unknown;
}

bool LiveData::decode(std::span<const std::uint8_t> payload, double softwareVersion)
{
    const auto fitted = AnswerReader(payload).fitted<kPayloadSize>();
    if (!fitted)
        return false;
    // Decoded straight into the stored values under the lock: nothing is copied or allocated.
    update([&](Values& v) {
        // A link keeps one software version: its comparison is worked out once.
        if (!(softwareVersion == m_detailedFor)) {
            m_detailed = ArvionModule::isAtLeast(softwareVersion, 2, 2);
            m_detailedFor = softwareVersion;
        }
        const Shape shape = m_detailed ? Shape::Detailed : Shape::Basic;
        if (m_shape == shape && m_shapeOf == replacements()) {
            writeFrame<true>(v, *fitted, m_detailed);
        } else {
            writeFrame<false>(v, *fitted, m_detailed);
            m_shape = shape;
            m_shapeOf = replacements();
        }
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
