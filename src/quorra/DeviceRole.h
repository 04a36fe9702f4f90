#pragma once
// The bus role of a Quorra module. Its position is the last hex digit of the role's CAN ids.
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::quorra {

enum class DeviceRole {
    NA,
    MOTOR,
    TS,
    BATTERY,
    RANGE_EXTENDER,
    DISPLAY,
    FRONT_EXTENDER,
    REAR_EXTENDER,
    IOT,
    MECHANICAL_LOCK,
    GEAR_SENSOR,
    CAN_EXPANDER,
};

struct DeviceRoleRow
{
    DeviceRole value;
    std::string_view name;        // the value name
    std::string_view displayName; // toString
};

inline constexpr std::array<DeviceRoleRow, 12> DeviceRoleTable{{
    {DeviceRole::NA, "NA", "NA"},
    {DeviceRole::MOTOR, "MOTOR", "Motor"},
    {DeviceRole::TS, "TS", "Torque Sensor"},
    {DeviceRole::BATTERY, "BATTERY", "Battery"},
    {DeviceRole::RANGE_EXTENDER, "RANGE_EXTENDER", "Range Extender"},
    {DeviceRole::DISPLAY, "DISPLAY", "Display"},
    {DeviceRole::FRONT_EXTENDER, "FRONT_EXTENDER", "Front Extender"},
    {DeviceRole::REAR_EXTENDER, "REAR_EXTENDER", "Rear Extender"},
    {DeviceRole::IOT, "IOT", "Iot Device"},
    {DeviceRole::MECHANICAL_LOCK, "MECHANICAL_LOCK", "Mechanical Lock"},
    {DeviceRole::GEAR_SENSOR, "GEAR_SENSOR", "Gear Sensor"},
    {DeviceRole::CAN_EXPANDER, "CAN_EXPANDER", "Can Expander"},
}};

// The display name ("Torque Sensor", "Iot Device", ...).
inline QString toString(DeviceRole role)
{
    const auto &row = DeviceRoleTable[static_cast<std::size_t>(role)];
    return QString::fromLatin1(row.displayName.data(), static_cast<qsizetype>(row.displayName.size()));
}

} // namespace gantrel::quorra
