#pragma once
// The bottom bracket's production data (answer [1,4]): serial number and production date.

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct BottomBracketProductionValues
{
    std::optional<std::int64_t> bottomBracketSerialNumber;
    std::optional<std::int32_t> productionYear;
    std::optional<std::int32_t> productionMonth;
    std::optional<std::int32_t> productionDay;
};

class BottomBracketProductionData : public LockedRecord<BottomBracketProductionValues>
{
public:
    static constexpr std::size_t kPayloadSize = 7;

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        store(Values{r.u32(0), r.u8(4), r.u8(5), r.u8(6)});
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        const Values v = snapshot();
        return RecordJson(RecordJson::Nulls::Written)
            .add("bottom_bracket_serial_number", v.bottomBracketSerialNumber)
            .add("production_year", v.productionYear)
            .add("production_month", v.productionMonth)
            .add("production_day", v.productionDay)
            .take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
