#pragma once
// The hardware kind of a Quorra module, announced by type code in byte 5 of its heart-beat,
// with its role, display name and the flash start addresses its CAN bootloader writes to.
#include "quorra/DeviceRole.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::quorra {

enum class ModuleType {
    NA,
    MOTOR_G4,
    VESSA430_S,
    VESSA_RE_240_P,
    CAN_EXPANDER,
    GLIMRA_HUB,
    IOT,
    TORQUE_SENSOR,
    VESSA480_C,
    GEAR_SENSOR,
    MECHANICAL_LOCK,
    HARTH_HUB,
    MOTOR_F4,
    TORQUE_SENSOR_1,
    TORQUE_SENSOR_2,
    VESSA480_P,
};

struct ModuleTypeRow
{
    ModuleType value;
    std::string_view name; // the value name
    int code;
    DeviceRole role;
    std::string_view displayName;
    std::optional<std::uint64_t> appFlashAddress;
    std::optional<std::uint64_t> blFlashAddress;
};

// The table in declaration order; the row of a value is at the value's position.
inline constexpr std::array<ModuleTypeRow, 16> ModuleTypeTable{{
    {ModuleType::NA, "NA", -1, DeviceRole::NA, "NA", std::nullopt, std::nullopt},
    {ModuleType::MOTOR_G4, "MOTOR_G4", 0, DeviceRole::MOTOR, "Motor G4", 0x08005000, 0x0800D000},
    {ModuleType::VESSA430_S, "VESSA430_S", 1, DeviceRole::BATTERY, "Vessa430S", 0x08005000, std::nullopt},
    {ModuleType::VESSA_RE_240_P, "VESSA_RE_240_P", 2, DeviceRole::RANGE_EXTENDER, "VR240P", 0x00010C00, std::nullopt},
    {ModuleType::CAN_EXPANDER, "CAN_EXPANDER", 3, DeviceRole::CAN_EXPANDER, "CAN_EXPANDER", std::nullopt, std::nullopt},
    {ModuleType::GLIMRA_HUB, "GLIMRA_HUB", 4, DeviceRole::DISPLAY, "Glimra Hub", std::nullopt, std::nullopt},
    {ModuleType::IOT, "IOT", 5, DeviceRole::IOT, "IOT", std::nullopt, std::nullopt},
    {ModuleType::TORQUE_SENSOR, "TORQUE_SENSOR", 6, DeviceRole::TS, "Torque Sensor", 0x08005000, std::nullopt},
    {ModuleType::VESSA480_C, "VESSA480_C", 7, DeviceRole::BATTERY, "Vessa480C", 0x08005000, std::nullopt},
    {ModuleType::GEAR_SENSOR, "GEAR_SENSOR", 8, DeviceRole::GEAR_SENSOR, "Gear Sensor", std::nullopt, std::nullopt},
    {ModuleType::MECHANICAL_LOCK, "MECHANICAL_LOCK", 9, DeviceRole::MECHANICAL_LOCK, "MECHANICAL_LOCK", std::nullopt,
     std::nullopt},
    {ModuleType::HARTH_HUB, "HARTH_HUB", 10, DeviceRole::DISPLAY, "Harth Hub", std::nullopt, std::nullopt},
    {ModuleType::MOTOR_F4, "MOTOR_F4", 11, DeviceRole::MOTOR, "Motor F4", 0x08020000, 0x08040000},
    {ModuleType::TORQUE_SENSOR_1, "TORQUE_SENSOR_1", 12, DeviceRole::TS, "TORQUE_SENSOR_1", std::nullopt, std::nullopt},
    {ModuleType::TORQUE_SENSOR_2, "TORQUE_SENSOR_2", 13, DeviceRole::TS, "TORQUE_SENSOR_2", std::nullopt, std::nullopt},
    {ModuleType::VESSA480_P, "VESSA480_P", 14, DeviceRole::BATTERY, "Vessa480P", 0x00010C00, std::nullopt},
}};

// Lookups of the module-type table.
class ModuleTypes
{
public:
    ModuleTypes() = delete;

    static std::span<const ModuleTypeRow> table() { return tableRows(); }
    static const ModuleTypeRow &row(ModuleType type) { return tableRows()[static_cast<std::size_t>(type)]; }

    // The row registered under the code; NA for any code that no row carries.
    static ModuleType valueOf(int code);

    static int code(ModuleType type) { return row(type).code; }
    static DeviceRole role(ModuleType type) { return row(type).role; }
    static QString toString(ModuleType type);
    // Raise InvalidArgumentError "Not supported firmware type for this device" where the
    // module has no such image.
    static std::uint64_t getAppFlashAddress(ModuleType type);
    static std::uint64_t getBlFlashAddress(ModuleType type);

private:
    static std::span<const ModuleTypeRow> tableRows();
};

inline QString toString(ModuleType type)
{
    return ModuleTypes::toString(type);
}

} // namespace gantrel::quorra
