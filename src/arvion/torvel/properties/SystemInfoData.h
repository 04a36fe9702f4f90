#pragma once
// The unit's system information (answer [6,1]): software and hardware versions, serial
// numbers and variants of the unit and the components it sees, its operating state and which
// components it detects.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct SystemInfoValues
{
    using MODULE = ArvionModule::MODULE;
    std::optional<double> torvelSoftwareVersion;
    std::optional<MODULE> remoteVersion;
    std::optional<double> remoteSoftwareVersion;
    std::optional<std::int32_t> remoteHardwareVersion;
    std::optional<std::int64_t> remoteSerialNumber;
    std::optional<double> bottomBracketSoftwareVersion;
    std::optional<std::int32_t> bottomBracketHardwareVersion;
    std::optional<std::int64_t> bottomBracketSerialNumber;
    std::optional<double> batterySoftwareVersion;
    std::optional<QString> batteryHardwareVersion;
    std::optional<std::int64_t> batterySerialNumber;
    std::optional<MODULE> v12ConnectorBoxVersion;
    std::optional<double> v12ConnectorBoxSoftwareVersion;
    std::optional<std::int32_t> v12ConnectorBoxHardwareVersion;
    std::optional<std::int64_t> v12ConnectorBoxSerialNumber;
    std::optional<MODULE> torvelVersion;
    std::optional<MODULE> bottomBracketVersion;
    std::optional<MODULE> batteryVersion;
    std::optional<ArvionModule::InternalState> torvelInternalState;
    std::optional<bool> remoteDetected;
    std::optional<bool> batteryDetected;
    std::optional<bool> v12ConnectorBoxDetected;
    std::optional<bool> bottomBracketDetected;
};

class SystemInfoData : public LockedRecord<SystemInfoValues>
{
public:
    static constexpr std::size_t kPayloadSize = 40;

    // Decodes one answer. When it fits, the unit's software version (bytes 0 and 1) is stored
    // into `softwareVersion` (when given) before the record is refilled; a short payload
    // changes nothing, the version included. Returns whether the answer was stored.
    bool decode(std::span<const std::uint8_t> payload, std::atomic<double>* softwareVersion = nullptr);

    // The bottom-bracket variant its serial number shows: NA for 0, BB_BRENNA_G2 for ten digits
    // whose third and fourth are 2 and 0, BB_BRENNA otherwise.
    static ArvionModule::MODULE checkPattern(std::int64_t serialNumber);

    // Every key, null values as null.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
