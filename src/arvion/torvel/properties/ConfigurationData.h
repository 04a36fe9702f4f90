#pragma once
// The unit's drive configuration (answer [3,2]): shaft and torque offsets, PID constants,
// wheel, speed and power limits, logging, remote and 12 V connector box switches and the touch
// sensitivity, and the touch arithmetic the remote-settings write frame [3,4] shares.

#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct ConfigurationValues
{
    std::optional<std::int32_t> shaftOffset;
    std::optional<std::int32_t> pidControllerConfP;
    std::optional<std::int32_t> pidControllerConfI;
    std::optional<std::int32_t> pidControllerConfD;
    std::optional<std::int32_t> wheelDiameter;
    std::optional<std::int32_t> bikeMaxGearRatio;
    std::optional<std::int32_t> maxBikeSpeed;
    std::optional<std::int32_t> maxMotorRpmNoSs;
    std::optional<bool> remoteEnabled;
    std::optional<std::int32_t> defaultSupportLevel;
    std::optional<bool> logsEnabled;
    std::optional<std::int32_t> maxWattsLevel1;
    std::optional<std::int32_t> maxWattsLevel2;
    std::optional<std::int32_t> maxWattsLevel3;
    std::optional<std::int32_t> logsPeriod;
    std::optional<bool> batteryModeEnabled;
    std::optional<std::int32_t> controlBoardTempSensorOffset;
    std::optional<std::int32_t> gearTempSensorOffset;
    std::optional<std::int32_t> powerBoardTempSensorOffset;
    std::optional<std::int32_t> remoteDirection;
    std::optional<std::int32_t> remoteRawTouchSensitivity;
    std::optional<bool> remoteSwipeEnabled;
    std::optional<std::int32_t> remoteSwipeTimeout;
    std::optional<bool> v12ConnectorBoxEnabled;
    std::optional<std::int32_t> torqueOffset;
    std::optional<std::int32_t> wheelLengthAdjustment;
    std::optional<std::int32_t> touchSensitivityPercentage;
};

class ConfigurationData : public LockedRecord<ConfigurationValues>
{
public:
    static constexpr std::size_t kPayloadSize = 40;
    static constexpr int kRemoteWriteSize = TorvelWriteFrames::kRemoteConfigurationSize;

    // Decodes one answer with the unit's software version; false (nothing stored) when short.
    bool decode(std::span<const std::uint8_t> payload, double softwareVersion);

    // Stores the raw touch value and derives the touch percentage: byte 39 as sent from 2.11
    // on, below that computed from the raw threshold.
    static void decodeTouchSensitivity(ConfigurationValues& values, std::int32_t raw, std::int32_t percentage,
                                       double softwareVersion);

    // The 10-byte remote-settings frame [3,4], as TorvelWriteFrames::remoteConfigurationFrame builds it.
    static QByteArray encodeDataToWrite(int direction, int touch, int swipe, int swipeTimeout, int rawMode,
                                        double softwareVersion);

    // The unit's rounding: the nearest whole number of a single-precision value, halves going up.
    static std::int32_t nearest(float v);
    // A percentage as the unit takes it: at most 100, below 2 becomes 1.
    static std::int32_t limitPercent(std::int32_t percent);

    // Every key, null values as null.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
