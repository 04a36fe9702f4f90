#pragma once
// The kind of a Quorra firmware image: bootloader, bootloader updater, factory-test image or
// application. The display texts are fixed English texts (not looked up in the bundles).
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::quorra {

enum class FirmwareType { BOOTLOADER, BOOTLOADER_UPDATER, TEST, APP };

struct FirmwareTypeRow
{
    FirmwareType value;
    std::string_view name;        // the value name
    std::string_view displayName; // toString
};

// The table in declaration order; the row of a value is at the value's position (its ordinal).
inline constexpr std::array<FirmwareTypeRow, 4> FirmwareTypeTable{{
    {FirmwareType::BOOTLOADER, "BOOTLOADER", "Bootloader"},
    {FirmwareType::BOOTLOADER_UPDATER, "BOOTLOADER_UPDATER", "Bootloader Updater"},
    {FirmwareType::TEST, "TEST", "Test"},
    {FirmwareType::APP, "APP", "APPLICATION"},
}};

constexpr int ordinal(FirmwareType type)
{
    return static_cast<int>(type);
}

// "Bootloader", "Bootloader Updater", "Test", "APPLICATION".
inline QString toString(FirmwareType type)
{
    const std::string_view t = FirmwareTypeTable[static_cast<std::size_t>(type)].displayName;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
}

} // namespace gantrel::quorra
