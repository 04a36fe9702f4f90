#pragma once
// What powers the system (byte 0 of the motor's range-extender status frame). The meaning of the
// byte changed with motor firmware 2.2, so the lookup takes the motor's firmware version.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::motor {

// Declaration order is the ordinal. NA only marks a record that has not been received.
enum class SystemPowerSource { NA, NONE, BATTERY, RANGE_EXTENDER };

class SystemPowerSources
{
public:
    SystemPowerSources() = delete;

    static constexpr std::array<std::string_view, 4> Names{"NA", "NONE", "BATTERY", "RANGE_EXTENDER"};

    // The packed version of motor firmware "2.2" (major 2, minor 2, release flags 0x80, 0 commits).
    static std::int64_t threshold();

    // Firmware newer than 2.2: 1 BATTERY, 2 RANGE_EXTENDER; 2.2, older or 0 (no heart-beat yet):
    // 0 BATTERY, 1 RANGE_EXTENDER. Any other code gives NONE; NA is never returned.
    static SystemPowerSource of(std::int64_t code, std::int64_t firmwareVersion);

    static constexpr std::array<SystemPowerSource, 4> values()
    {
        return {SystemPowerSource::NA, SystemPowerSource::NONE, SystemPowerSource::BATTERY,
                SystemPowerSource::RANGE_EXTENDER};
    }
};

// The constant's name.
QString toString(SystemPowerSource value);

} // namespace gantrel::quorra::motor
