#include "arvion/torvel/properties/TorvelUsageData.h"

#include "arvion/torvel/properties/AnswerReader.h"

namespace gantrel::arvion::torvel::properties {

bool TorvelUsageData::decode(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    Values v;
    v.totalMileage = r.u16(0);
    v.maxTempControlBoard = r.s8(2);
    v.maxTempPowerBoard = r.s8(3);
    v.maxTempGearbox = r.s8(4);
    v.minTempControlBoard = r.s8(5);
    v.averagePower = r.u16(7);
    v.totalMotorOnTime = r.s32(9);
    v.batteryChargeCycles = r.u16(13);
    v.maxSpeedWithSupport = r.u16(15);
    for (std::size_t i = 0; i < 5; ++i) {
        v.serialNumberBattery[i] = r.u32(17 + 4 * i);
        v.serialNumberBottomBracket[i] = r.u32(37 + 4 * i);
    }
    v.maxSpeedUnderCommand = r.u16(57);
    v.maxSpeedWithoutSupport = r.u16(61);
    store(v);
    return true;
}

RecordJson::Members TorvelUsageData::jsonMembers() const
{
    static constexpr const char* kBatteryKeys[5] = {"serial_number_battery_1", "serial_number_battery_2",
                                                    "serial_number_battery_3", "serial_number_battery_4",
                                                    "serial_number_battery_5"};
    static constexpr const char* kBracketKeys[5] = {"serial_number_bottom_bracket_1", "serial_number_bottom_bracket_2",
                                                    "serial_number_bottom_bracket_3", "serial_number_bottom_bracket_4",
                                                    "serial_number_bottom_bracket_5"};
    const Values v = snapshot();
    RecordJson json(RecordJson::Nulls::Written);
    json.add("total_mileage", v.totalMileage)
        .add("max_temp_control_board", v.maxTempControlBoard)
        .add("max_temp_power_board", v.maxTempPowerBoard)
        .add("max_temp_gearbox", v.maxTempGearbox)
        .add("min_temp_control_board", v.minTempControlBoard)
        .add("average_power", v.averagePower)
        .add("total_motor_on_time", v.totalMotorOnTime)
        .add("battery_charge_cycles", v.batteryChargeCycles)
        .add("max_speed_under_command", v.maxSpeedUnderCommand)
        .add("max_speed_with_support", v.maxSpeedWithSupport)
        .add("max_speed_without_support", v.maxSpeedWithoutSupport);
    for (std::size_t i = 0; i < 5; ++i)
        json.add(kBatteryKeys[i], v.serialNumberBattery[i]);
    for (std::size_t i = 0; i < 5; ++i)
        json.add(kBracketKeys[i], v.serialNumberBottomBracket[i]);
    return json.take();
}

} // namespace gantrel::arvion::torvel::properties
