#pragma once
// The state of the range extender as the motor reports it (byte 3 of its range-extender status
// frame).
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class RangeExtenderState { NA, NOT_CONNECTED, OPERATIONAL, ERROR };

class RangeExtenderStates
{
public:
    RangeExtenderStates() = delete;

    static constexpr std::array<std::string_view, 4> Names{"NA", "NOT_CONNECTED", "OPERATIONAL", "ERROR"};

    // The status byte: 0 NOT_CONNECTED, 1 OPERATIONAL, 2 ERROR, any other value NA.
    static constexpr RangeExtenderState ofStatusByte(std::int64_t byte)
    {
        switch (byte) {
        case 0:
            return RangeExtenderState::NOT_CONNECTED;
        case 1:
            return RangeExtenderState::OPERATIONAL;
        case 2:
            return RangeExtenderState::ERROR;
        default:
            return RangeExtenderState::NA;
        }
    }

    static constexpr std::array<RangeExtenderState, 4> values()
    {
        return {RangeExtenderState::NA, RangeExtenderState::NOT_CONNECTED, RangeExtenderState::OPERATIONAL,
                RangeExtenderState::ERROR};
    }
};

// The constant's name.
inline QString toString(RangeExtenderState value)
{
    const std::string_view n = RangeExtenderStates::Names[static_cast<std::size_t>(value)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::motor
