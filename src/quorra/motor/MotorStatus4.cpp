#include "quorra/motor/MotorStatus4.h"

#include "quorra/motor/MotorRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

using utility::TextForms;

MotorStatus4::MotorStatus4(std::span<const std::uint8_t> payload)
{
    const bool withState = payload.size() > PayloadSize;
    const auto f = withState ? MotorRecordLayout::read<5>("MotorStatus4", "<HhBHb", PayloadSize + 1, payload)
                             : MotorRecordLayout::read<5>("MotorStatus4", "<HhBH", PayloadSize, payload);
    m_bikeSpeed = static_cast<double>(f[0]) / 100.0;
    m_motorSpeed = static_cast<int>(f[1]);
    m_nitroState = (f[2] & 0x01) != 0;
    m_walkAssistState = (f[2] & 0x02) != 0;
    m_tsMachineState = TSMachineStates::valueOf((f[2] >> 4) & 0x0F);
    m_userTorqueAvg = static_cast<double>(f[3]) / 10.0;
    m_motorMachineState = withState ? MotorMachineStates::valueOf(f[4]) : MotorMachineState::NA;
}

std::optional<MotorStatus4> MotorStatus4::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorStatus4(payload);
}

QString MotorStatus4::toString() const
{
    return QStringLiteral("MotorStatus4{bikeSpeed=") + TextForms::doubleText(m_bikeSpeed)
           + QStringLiteral(", motorSpeed=") + QString::number(m_motorSpeed) + QStringLiteral(", nitroState=")
           + MotorRecordLayout::flag(m_nitroState) + QStringLiteral(", walkAssistState=")
           + MotorRecordLayout::flag(m_walkAssistState) + QStringLiteral(", userTorqueAvg=")
           + TextForms::doubleText(m_userTorqueAvg) + QStringLiteral(", motorMachineState=")
           + motor::toString(m_motorMachineState) + QStringLiteral(", tsMachineState=")
           + motor::toString(m_tsMachineState) + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
