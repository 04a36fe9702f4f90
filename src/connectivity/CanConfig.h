#pragma once
// The bus configuration an interface runs on and a consumer works on.
#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::connectivity {

enum class CanConfig : std::uint8_t {
    NOT_DEFINED,
    QUORRA_BRENNA, // the bus of the Quorra and Brenna families
    KOVANTA,       // the Kovanta bus
};

// Every value, in declaration order.
inline constexpr std::array<CanConfig, 3> kCanConfigs{CanConfig::NOT_DEFINED, CanConfig::QUORRA_BRENNA,
                                                      CanConfig::KOVANTA};

// "NOT_DEFINED", "QUORRA_BRENNA" or "KOVANTA".
constexpr std::string_view toString(CanConfig config) noexcept
{
    switch (config) {
    case CanConfig::QUORRA_BRENNA:
        return "QUORRA_BRENNA";
    case CanConfig::KOVANTA:
        return "KOVANTA";
    case CanConfig::NOT_DEFINED:
        break;
    }
    return "NOT_DEFINED";
}

} // namespace gantrel::connectivity
