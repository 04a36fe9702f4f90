#pragma once
// The bottom bracket's usage counter (answer [6,4]): total mileage in km.

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct BottomBracketUsageValues
{
    std::optional<std::int32_t> totalMileage;
};

class BottomBracketUsageData : public LockedRecord<BottomBracketUsageValues>
{
public:
    static constexpr std::size_t kPayloadSize = 2;

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        store(Values{r.u16(0)});
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        return RecordJson(RecordJson::Nulls::Written).add("total_mileage", snapshot().totalMileage).take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
