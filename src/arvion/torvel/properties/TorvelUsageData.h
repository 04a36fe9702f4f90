#pragma once
// What the unit has done (answer [6,2]): mileage, extreme temperatures, power, motor-on time,
// charge cycles, top speeds and the serial numbers of the last five batteries and bottom
// brackets.

#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct TorvelUsageValues
{
    std::optional<std::int32_t> totalMileage;
    std::optional<std::int32_t> maxTempControlBoard;
    std::optional<std::int32_t> maxTempPowerBoard;
    std::optional<std::int32_t> maxTempGearbox;
    std::optional<std::int32_t> minTempControlBoard;
    std::optional<std::int32_t> averagePower;
    std::optional<std::int32_t> totalMotorOnTime;
    std::optional<std::int32_t> batteryChargeCycles;
    std::optional<std::int32_t> maxSpeedUnderCommand;
    std::optional<std::int32_t> maxSpeedWithSupport;
    std::optional<std::int32_t> maxSpeedWithoutSupport;
    std::array<std::optional<std::int64_t>, 5> serialNumberBattery{};
    std::array<std::optional<std::int64_t>, 5> serialNumberBottomBracket{};
};

class TorvelUsageData : public LockedRecord<TorvelUsageValues>
{
public:
    static constexpr std::size_t kPayloadSize = 63;

    bool decode(std::span<const std::uint8_t> payload);

    // Every key, null values as null.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
