#pragma once
// Builders of every write frame the model sends to the unit: [3,1] (drive configuration), [3,4]
// (remote settings), [3,5] (riding behaviour) and [16,1] (battery firmware chunk). Pure
// functions of their arguments; each value is cut to its field width.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel {

namespace properties {
struct ConfigurationValues;
}

class TorvelWriteFrames
{
public:
    static constexpr int kConfigurationSize = 42;
    static constexpr int kRemoteConfigurationSize = 10;
    static constexpr int kRidingBehaviourSize = 44;
    // Battery chunk frames: [16, 1, n low, n high] + 500 image bytes.
    static constexpr std::size_t kBatteryChunkSize = 500;
    static constexpr std::size_t kBatteryChunkFrameSize = kBatteryChunkSize + 4;

    // The PID terms the drive configuration is always written with.
    static constexpr std::int32_t kPidP = 500;
    static constexpr std::int32_t kPidI = 15;
    static constexpr std::int32_t kPidD = 0;

    // The drive configuration values in the order of the configuration answer, flags as zero
    // or not zero. Writes the complement of the shaft offset behind the battery-mode flag and
    // leaves the remote, touch, swipe and torque-offset settings out.
    struct Configuration
    {
        std::int32_t shaftOffset = 0;
        std::int32_t pidP = 0;
        std::int32_t pidI = 0;
        std::int32_t pidD = 0;
        std::int32_t wheelDiameter = 0;
        std::int32_t bikeMaxGearRatio = 0;
        std::int32_t maxBikeSpeed = 0;
        std::int32_t maxMotorRpmNoSs = 0;
        std::int32_t remoteEnabled = 0;
        std::int32_t defaultSupportLevel = 0;
        std::int32_t logsEnabled = 0;
        std::int32_t maxWattsLevel1 = 0;
        std::int32_t maxWattsLevel2 = 0;
        std::int32_t maxWattsLevel3 = 0;
        std::int32_t logsPeriod = 0;
        std::int32_t batteryModeEnabled = 0;
        std::int32_t controlBoardTempSensorOffset = 0;
        std::int32_t gearTempSensorOffset = 0;
        std::int32_t powerBoardTempSensorOffset = 0;
        std::int32_t v12ConnectorBoxEnabled = 0;
        std::int32_t wheelLengthAdjustment = 0;
    };
    // The frame values of a configuration record, with the fixed PID terms in place of the
    // record's; none when the record lacks one of the values the frame carries.
    static std::optional<Configuration> configuration(const properties::ConfigurationValues& record);
    static QByteArray configurationFrame(const Configuration& c);

    // The remote settings for the unit's software version. `touch` is the sensitivity in tenths
    // of a percent (limited to 0..999); raw mode sends it as the raw threshold, from 2.11 on it
    // goes as a percentage, below that as the threshold of its level.
    static QByteArray remoteConfigurationFrame(int direction, int touch, int swipe, int swipeTimeout, int rawMode,
                                               double softwareVersion);

    // Per mode (1 AUVEL, 2 MERREN, 3 BRAXO) ramp-up (1 byte), support factor and max power
    // (16 bits, low byte first), then the three reactivities, then 24 bytes 0xFF.
    static QByteArray ridingBehaviourFrame(std::int32_t maxPower1, std::int32_t supportFactor1, std::int32_t rampUp1,
                                           std::int32_t maxPower2, std::int32_t supportFactor2, std::int32_t rampUp2,
                                           std::int32_t maxPower3, std::int32_t supportFactor3, std::int32_t rampUp3,
                                           std::int32_t reactivity1, std::int32_t reactivity2, std::int32_t reactivity3);

    // Chunk `number` (16 bits, low byte first) of a battery firmware image.
    static QByteArray batteryChunkFrame(std::int32_t number, std::span<const std::uint8_t, kBatteryChunkSize> chunk);
};

} // namespace gantrel::arvion::torvel
