#pragma once
// The 12 V connector box's light information (answer [6,6]): stored lamp current (mA), the
// box's computed light value and the battery charge kept for the light (%).

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct V12ConnectorBoxLightValues
{
    std::optional<std::int32_t> lightSavedCurrent;
    std::optional<std::int32_t> lightCalculated;
    std::optional<std::int32_t> reservedSoc;
};

class V12ConnectorBoxLightInfo : public LockedRecord<V12ConnectorBoxLightValues>
{
public:
    static constexpr std::size_t kPayloadSize = 3;

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        store(Values{r.u8(0) * 10, r.u8(1), r.u8(2)});
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        const Values v = snapshot();
        return RecordJson(RecordJson::Nulls::Written)
            .add("light_saved_current", v.lightSavedCurrent)
            .add("light_calculated", v.lightCalculated)
            .add("reserved_soc", v.reservedSoc)
            .take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
