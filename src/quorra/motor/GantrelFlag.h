#pragma once
// The bits of the tool's own flag word GantrelVar1 in the motor: KICK_OVERRUN_SET (0x40), set
// when the kick-overrun enable is written by hand, and FLASH_REPORTED (0x80), set by the motor
// flash fix once its report on the motor is saved for upload. Reached as Motor::GantrelFlag.
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace gantrel::quorra::motor {

enum class GantrelFlag { KICK_OVERRUN_SET, FLASH_REPORTED };

class GantrelFlags
{
public:
    GantrelFlags() = delete;

    static constexpr std::array<GantrelFlag, 2> values()
    {
        return {GantrelFlag::KICK_OVERRUN_SET, GantrelFlag::FLASH_REPORTED};
    }
    static constexpr std::uint16_t mask(GantrelFlag flag)
    {
        return flag == GantrelFlag::KICK_OVERRUN_SET ? 0x40 : 0x80;
    }
    // The flags whose mask bits are all set in the low 16 bits of the word, in declaration order.
    static std::vector<GantrelFlag> of(std::int64_t word)
    {
        std::vector<GantrelFlag> flags;
        for (GantrelFlag f : values())
            if ((word & 0xFFFF & mask(f)) == mask(f))
                flags.push_back(f);
        return flags;
    }
};

inline QString toString(GantrelFlag flag)
{
    return flag == GantrelFlag::KICK_OVERRUN_SET ? QStringLiteral("KICK_OVERRUN_SET") : QStringLiteral("FLASH_REPORTED");
}

} // namespace gantrel::quorra::motor
