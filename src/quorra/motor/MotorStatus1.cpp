#include "quorra/motor/MotorStatus1.h"

#include "quorra/QuorraError.h"
#include "quorra/motor/MotorRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

using utility::TextForms;

MotorStatus1::MotorStatus1(std::span<const std::uint8_t> payload)
{
    const auto f = MotorRecordLayout::read<7>("MotorStatus1", "<BBBBBbh", PayloadSize, payload);
    m_motorStatus = MotorStatuses::valueOf(f[0] & 0x07);
    m_supportModeState = SupportModes::of((f[0] >> 3) & 0x1F);
    m_RSoc = static_cast<int>(f[1]);
    m_remRange = static_cast<int>(f[2]);
    m_lightCommand = LightCommands::valueOf(f[3] & 0x07);
    m_lightStatus = LightStatuses::valueOf((f[3] >> 3) & 0x1F);
    m_lightPower = static_cast<double>(f[4]) / 10.0;
    m_motorMCUTemp = static_cast<int>(f[5]);
    m_motorBoardTemp = static_cast<double>(f[6]) / 10.0;
}

std::optional<MotorStatus1> MotorStatus1::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorStatus1(payload);
}

QString MotorStatus1::toString() const
{
    return QStringLiteral("MotorStatus1{motorStatus=") + motor::toString(m_motorStatus)
           + QStringLiteral(", supportModeState=") + motor::toString(m_supportModeState) + QStringLiteral(", RSoc=")
           + QString::number(m_RSoc) + QStringLiteral(", remRange=") + QString::number(m_remRange)
           + QStringLiteral(", lightCommand=") + motor::toString(m_lightCommand) + QStringLiteral(", lightStatus=")
           + motor::toString(m_lightStatus) + QStringLiteral(", lightPower=") + TextForms::doubleText(m_lightPower)
           + QStringLiteral(", motorMCUTemp=") + QString::number(m_motorMCUTemp) + QStringLiteral(", motorBoardTemp=")
           + TextForms::doubleText(m_motorBoardTemp) + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
