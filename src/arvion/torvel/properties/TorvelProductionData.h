#pragma once
// How the unit was built (answer [1,2]): serial numbers of the unit and its boards, board
// versions, production date and facility and the unit's variant.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct TorvelProductionValues
{
    std::optional<ArvionModule::MODULE> torvelVersion;
    std::optional<std::int64_t> torvelSerialNumber;
    std::optional<std::int64_t> motorSerialNumber;
    std::optional<std::int64_t> controlBoardSerialNumber;
    std::optional<std::int64_t> powerBoardSerialNumber;
    std::optional<std::int32_t> controlBoardVersion;
    std::optional<std::int32_t> powerBoardVersion;
    std::optional<std::int32_t> connectorBoardVersion;
    std::optional<std::int32_t> productionYear;
    std::optional<std::int32_t> productionMonth;
    std::optional<std::int32_t> productionDay;
    std::optional<std::int32_t> productionHour;
    std::optional<std::int32_t> productionMinute;
    std::optional<std::int32_t> productionFacility;
};

class TorvelProductionData : public LockedRecord<TorvelProductionValues>
{
public:
    static constexpr std::size_t kPayloadSize = 29;
    // Offset of the variant byte, which the bootloader factory record takes too.
    static constexpr std::size_t kVariantOffset = 28;

    bool decode(std::span<const std::uint8_t> payload);

    // Only the keys that hold a value.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
