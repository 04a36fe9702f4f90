#pragma once
// The four values of the unit's command answer [5,5]; nothing in the tool reads them yet.

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct CommandValues
{
    std::optional<std::int32_t> testingActive;
    std::optional<std::int32_t> powerMotorActive;
    std::optional<std::int32_t> torqueOnMotor;
    std::optional<std::int32_t> maxSpeedMotor;
};

class CommandData : public LockedRecord<CommandValues>
{
public:
    static constexpr std::size_t kPayloadSize = 6;

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        store(Values{r.s8(0), r.s8(1), r.u16(2), r.s16(4)});
        return true;
    }
};

} // namespace gantrel::arvion::torvel::properties
