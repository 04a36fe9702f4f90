#pragma once
// The run state a heart-beat announces.
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::quorra {

enum class DeviceStatus { NA, NORMAL, WARNING, ERROR, IN_BOOTLOADER_MODE, BL_UPDATER, SILENT_ERROR, FCT_TEST_MODE };

inline constexpr std::array<std::string_view, 8> DeviceStatusNames{
    "NA", "NORMAL", "WARNING", "ERROR", "IN_BOOTLOADER_MODE", "BL_UPDATER", "SILENT_ERROR", "FCT_TEST_MODE"};

// Status value s (bits 0-6 of the heart-beat's status byte) gives the value at position s + 1;
// values beyond the list give NA.
constexpr DeviceStatus deviceStatusOfValue(int s)
{
    return (s >= 0 && s + 1 < static_cast<int>(DeviceStatusNames.size())) ? static_cast<DeviceStatus>(s + 1)
                                                                          : DeviceStatus::NA;
}

inline QString toString(DeviceStatus status)
{
    const std::string_view n = DeviceStatusNames[static_cast<std::size_t>(status)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra
