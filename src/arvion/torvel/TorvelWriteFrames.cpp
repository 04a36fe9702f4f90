#include "arvion/torvel/TorvelWriteFrames.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/ConfigurationData.h"

#include <algorithm>

namespace gantrel::arvion::torvel {

namespace {
class FrameBuilder
{
public:
    FrameBuilder(int group, int item, int size)
    {
        m_frame.reserve(size);
        byte(group).byte(item);
    }
    FrameBuilder& byte(std::int32_t v)
    {
        m_frame.append(static_cast<char>(v & 0xFF));
        return *this;
    }
    FrameBuilder& word(std::int32_t v) { return byte(v).byte(v >> 8); }
    FrameBuilder& flag(std::int32_t v) { return byte(v != 0 ? 0x5A : 0xA5); }
    FrameBuilder& fill(int count, int v)
    {
        m_frame.append(count, static_cast<char>(v));
        return *this;
    }
    FrameBuilder& bytes(std::span<const std::uint8_t> data)
    {
        m_frame.append(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        return *this;
    }
    QByteArray take() { return std::move(m_frame); }

private:
    QByteArray m_frame;
};
std::int32_t flagOf(bool on)
{
    return on ? 1 : 0;
}
} // namespace

std::optional<TorvelWriteFrames::Configuration> TorvelWriteFrames::configuration(const properties::ConfigurationValues& v)
{
    if (!(v.shaftOffset && v.wheelDiameter && v.bikeMaxGearRatio && v.maxBikeSpeed && v.maxMotorRpmNoSs && v.remoteEnabled
          && v.defaultSupportLevel && v.logsEnabled && v.maxWattsLevel1 && v.maxWattsLevel2 && v.maxWattsLevel3
          && v.logsPeriod && v.batteryModeEnabled && v.controlBoardTempSensorOffset && v.gearTempSensorOffset
          && v.powerBoardTempSensorOffset && v.v12ConnectorBoxEnabled && v.wheelLengthAdjustment))
        return std::nullopt;
    Configuration c;
    c.shaftOffset = *v.shaftOffset;
    c.pidP = kPidP;
    c.pidI = kPidI;
    c.pidD = kPidD;
    c.wheelDiameter = *v.wheelDiameter;
    c.bikeMaxGearRatio = *v.bikeMaxGearRatio;
    c.maxBikeSpeed = *v.maxBikeSpeed;
    c.maxMotorRpmNoSs = *v.maxMotorRpmNoSs;
    c.remoteEnabled = flagOf(*v.remoteEnabled);
    c.defaultSupportLevel = *v.defaultSupportLevel;
    c.logsEnabled = flagOf(*v.logsEnabled);
    c.maxWattsLevel1 = *v.maxWattsLevel1;
    c.maxWattsLevel2 = *v.maxWattsLevel2;
    c.maxWattsLevel3 = *v.maxWattsLevel3;
    c.logsPeriod = *v.logsPeriod;
    c.batteryModeEnabled = flagOf(*v.batteryModeEnabled);
    c.controlBoardTempSensorOffset = *v.controlBoardTempSensorOffset;
    c.gearTempSensorOffset = *v.gearTempSensorOffset;
    c.powerBoardTempSensorOffset = *v.powerBoardTempSensorOffset;
    c.v12ConnectorBoxEnabled = flagOf(*v.v12ConnectorBoxEnabled);
    c.wheelLengthAdjustment = *v.wheelLengthAdjustment;
    return c;
}

QByteArray TorvelWriteFrames::configurationFrame(const Configuration& c)
{
    return FrameBuilder(3, 1, kConfigurationSize)
        .word(c.shaftOffset)
        .word(c.pidP)
        .word(c.pidI)
        .word(c.pidD)
        .word(c.wheelDiameter)
        .byte(c.bikeMaxGearRatio)
        .word(c.maxBikeSpeed)
        .word(c.maxMotorRpmNoSs)
        .flag(c.remoteEnabled)
        .byte(c.defaultSupportLevel)
        .flag(c.logsEnabled)
        .word(c.maxWattsLevel1)
        .word(c.maxWattsLevel2)
        .word(c.maxWattsLevel3)
        .word(c.logsPeriod)
        .flag(c.batteryModeEnabled)
        .word(~c.shaftOffset)
        .byte(c.controlBoardTempSensorOffset)
        .byte(c.gearTempSensorOffset)
        .byte(c.powerBoardTempSensorOffset)
        .flag(c.v12ConnectorBoxEnabled)
        .fill(2, 0)
        .byte(c.wheelLengthAdjustment)
        .fill(4, 0)
        .take();
}

QByteArray TorvelWriteFrames::remoteConfigurationFrame(int direction, int touch, int swipe, int swipeTimeout,
                                                       int rawMode, double softwareVersion)
{
    using properties::ConfigurationData;
    const int t = touch < 1 ? 0 : std::min(touch, 999);
    int word = 0;
    int percent = 0;
    int marker = 0;
    if (rawMode != 0) {
        word = t;
        marker = 0x5A;
    } else if (ArvionModule::isAtLeast(softwareVersion, 2, 11)) {
        word = 1100;
        percent = ConfigurationData::limitPercent(ConfigurationData::nearest(static_cast<float>(t) / 10.0f));
        marker = 0xA5;
    } else {
        const std::int32_t level = ConfigurationData::nearest(static_cast<float>(t) / 50.0f);
        word = level >= 10 ? 360 - ConfigurationData::nearest(static_cast<float>((level - 10) * 21))
                           : 380 - ConfigurationData::nearest(static_cast<float>(level * 2));
    }
    const int dir = direction != 0 ? 1 : 0;
    return FrameBuilder(3, 4, kRemoteConfigurationSize)
        .byte(dir)
        .byte(~dir)
        .word(word)
        .flag(swipe)
        .byte(swipeTimeout)
        .byte(percent)
        .byte(marker)
        .take();
}

QByteArray TorvelWriteFrames::ridingBehaviourFrame(std::int32_t maxPower1, std::int32_t supportFactor1,
                                                   std::int32_t rampUp1, std::int32_t maxPower2,
                                                   std::int32_t supportFactor2, std::int32_t rampUp2,
                                                   std::int32_t maxPower3, std::int32_t supportFactor3,
                                                   std::int32_t rampUp3, std::int32_t reactivity1,
                                                   std::int32_t reactivity2, std::int32_t reactivity3)
{
    return FrameBuilder(3, 5, kRidingBehaviourSize)
        .byte(rampUp1)
        .word(supportFactor1)
        .word(maxPower1)
        .byte(rampUp2)
        .word(supportFactor2)
        .word(maxPower2)
        .byte(rampUp3)
        .word(supportFactor3)
        .word(maxPower3)
        .byte(reactivity1)
        .byte(reactivity2)
        .byte(reactivity3)
        .fill(24, 0xFF)
        .take();
}

QByteArray TorvelWriteFrames::batteryChunkFrame(std::int32_t number,
                                                std::span<const std::uint8_t, kBatteryChunkSize> chunk)
{
    return FrameBuilder(16, 1, static_cast<int>(kBatteryChunkFrameSize)).word(number).bytes(chunk).take();
}

} // namespace gantrel::arvion::torvel
