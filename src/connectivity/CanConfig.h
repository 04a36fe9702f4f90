#pragma once
// The bus configuration an interface runs on and a consumer works on.
#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::connectivity {

enum class CanConfig : std::uint8_t {
    NOT_DEFINED,
    CLASSIC, // classic CAN, 250 kbit/s: the bus of the Quorra and Brenna families
    FD,      // CAN FD, 500 kbit/s with 2 Mbit/s data: the bus of the Kovanta family
};

// Every value, in declaration order.
inline constexpr std::array<CanConfig, 3> kCanConfigs{CanConfig::NOT_DEFINED, CanConfig::CLASSIC, CanConfig::FD};

// "NOT_DEFINED", "CLASSIC" or "FD".
constexpr std::string_view toString(CanConfig config) noexcept
{
    switch (config) {
    case CanConfig::CLASSIC:
        return "CLASSIC";
    case CanConfig::FD:
        return "FD";
    case CanConfig::NOT_DEFINED:
        break;
    }
    return "NOT_DEFINED";
}

} // namespace gantrel::connectivity
