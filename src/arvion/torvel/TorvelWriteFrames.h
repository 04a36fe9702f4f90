#pragma once
// Builders of the unit's configuration write frames: [3,1] (drive configuration) and [3,5]
// (riding behaviour). Pure functions of their arguments; each value is cut to its field width.
// The remote-settings frame [3,4] is ConfigurationData::encodeDataToWrite.

#include <QByteArray>

#include <cstdint>

namespace gantrel::arvion::torvel {

class TorvelWriteFrames
{
public:
    static constexpr int kConfigurationSize = 42;
    static constexpr int kRidingBehaviourSize = 44;

    // The drive configuration values in the order of the configuration answer, flags as zero
    // or not zero. Writes the complement of the shaft offset behind the battery-mode flag and
    // leaves the remote, touch, swipe and torque-offset settings out.
    struct Configuration {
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
    static QByteArray configurationFrame(const Configuration& c);

    // Per mode (1 AUVEL, 2 MERREN, 3 BRAXO) ramp-up (1 byte), support factor and max power
    // (16 bits, low byte first), then the three reactivities, then 24 bytes 0xFF.
    static QByteArray ridingBehaviourFrame(std::int32_t maxPower1, std::int32_t supportFactor1, std::int32_t rampUp1,
                                           std::int32_t maxPower2, std::int32_t supportFactor2, std::int32_t rampUp2,
                                           std::int32_t maxPower3, std::int32_t supportFactor3, std::int32_t rampUp3,
                                           std::int32_t reactivity1, std::int32_t reactivity2,
                                           std::int32_t reactivity3);
};

} // namespace gantrel::arvion::torvel
