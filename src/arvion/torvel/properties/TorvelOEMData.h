#pragma once
// Whom the unit was built for (answer [2,2]): OEM, bike, bottom-bracket, remote and locker
// serial numbers and the bike's assembly date and facility.

#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct TorvelOEMValues
{
    std::optional<std::int64_t> oemSerialNumber;
    std::optional<QString> bikeSerialNumber;
    std::optional<std::int64_t> bottomBracketSerialNumber;
    std::optional<std::int64_t> remoteSerialNumber;
    std::optional<std::int64_t> lockerSerialNumber;
    std::optional<std::int32_t> bikeAssemblyYear;
    std::optional<std::int32_t> bikeAssemblyMonth;
    std::optional<std::int32_t> bikeAssemblyDay;
    std::optional<std::int32_t> bikeAssemblyHour;
    std::optional<std::int32_t> bikeAssemblyMinute;
    std::optional<std::int64_t> bikeAssemblyFacility;
};

class TorvelOEMData : public LockedRecord<TorvelOEMValues>
{
public:
    static constexpr std::size_t kPayloadSize = 37;

    // The bike serial number is bytes 4-7 then 29-36, unpacked and turned into text.
    bool decode(std::span<const std::uint8_t> payload);

    // Only the keys that hold a value.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }

    // The text of a 12-byte packed bike serial number, as the unit's records show it.
    static QString bikeSerialText(const QByteArray& twelveBytes);
};

} // namespace gantrel::arvion::torvel::properties
