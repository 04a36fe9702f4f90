#include "quorra/motor/MotorStatus3.h"

#include "quorra/motor/MotorRecordLayout.h"

namespace gantrel::quorra::motor {

namespace {
int nineBit(std::int64_t low, std::int64_t high)
{
    return static_cast<int>((high & 0x01) ? low - 256 : low);
}

QString flagText(bool b)
{
    return MotorRecordLayout::flag(b);
}
} // namespace

MotorStatus3::MotorStatus3(std::span<const std::uint8_t> payload)
{
    const auto f = MotorRecordLayout::read<7>("MotorStatus3", "<BBBBBBB", PayloadSize, payload);
    m_bikePitch = nineBit(f[0], f[1]);
    m_bikeRoll = nineBit(f[2], f[3]);
    const std::int64_t b4 = f[4];
    m_bikeLocked = (b4 & 0x01) != 0;
    m_motor12VSwitched = (b4 & 0x02) != 0;
    m_motor5VSwitched = (b4 & 0x04) != 0;
    m_motorState12V = static_cast<int>((b4 >> 3) & 0x03);
    m_motorState5V = static_cast<int>((b4 >> 5) & 0x03);
    m_digitallyLocked = (b4 & 0x80) != 0;
    m_bikeMoving = f[5] == 1;
    m_bikePowerState = BikePowerStates::valueOf(f[6]);
}

std::optional<MotorStatus3> MotorStatus3::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorStatus3(payload);
}

QString MotorStatus3::toString() const
{
    return QStringLiteral("MotorStatus3{bikePitch=") + QString::number(m_bikePitch) + QStringLiteral(", bikeRoll=")
           + QString::number(m_bikeRoll) + QStringLiteral(", digitallyLocked=") + flagText(m_digitallyLocked)
           + QStringLiteral(", motorState5V=") + QString::number(m_motorState5V) + QStringLiteral(", motorState12V=")
           + QString::number(m_motorState12V) + QStringLiteral(", motor5VSwitched=") + flagText(m_motor5VSwitched)
           + QStringLiteral(", motor12VSwitched=") + flagText(m_motor12VSwitched) + QStringLiteral(", bikeMoving=")
           + flagText(m_bikeMoving) + QStringLiteral(", bikePowerState=") + motor::toString(m_bikePowerState)
           + QStringLiteral(", bikeLocked=") + flagText(m_bikeLocked) + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
