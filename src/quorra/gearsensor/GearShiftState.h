#pragma once
// The direction of a gear shift as the gear sensor reports it; a state's code in the frame is
// its position. Any other code counts as NONE.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::gearsensor {

enum class GearShiftState : std::uint8_t { NONE, UP, DOWN };

class GearShiftStates
{
public:
    GearShiftStates() = delete;

    static constexpr std::array<std::string_view, 3> Names{"NONE", "UP", "DOWN"};

    static constexpr GearShiftState valueOf(std::uint32_t code)
    {
        return code < Names.size() ? static_cast<GearShiftState>(code) : GearShiftState::NONE;
    }
};

inline QString toString(GearShiftState state)
{
    const std::string_view n = GearShiftStates::Names[static_cast<std::size_t>(state)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::gearsensor
