#include "arvion/torvel/TorvelWriteFrames.h"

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
    QByteArray take() { return std::move(m_frame); }

private:
    QByteArray m_frame;
};
} // namespace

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

} // namespace gantrel::arvion::torvel
