#include "quorra/motor/MotorDriveStatus.h"

#include "quorra/motor/MotorRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

using utility::TextForms;

MotorDriveStatus::MotorDriveStatus(std::span<const std::uint8_t> payload)
{
    const auto f = MotorRecordLayout::read<4>("MotorDriveStatus", "<hhhh", PayloadSize, payload);
    m_motorPhaseCurrent = static_cast<double>(f[0]) / 1000.0;
    m_motorPower = static_cast<double>(f[1]) / 10.0;
    m_motorTorque = static_cast<double>(f[2]) / 1000.0;
    m_motorSpeed = static_cast<int>(f[3]);
}

std::optional<MotorDriveStatus> MotorDriveStatus::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorDriveStatus(payload);
}

QString MotorDriveStatus::toString() const
{
    return QStringLiteral("MotorDriveStatus{motorPhaseCurrent=") + TextForms::doubleText(m_motorPhaseCurrent)
           + QStringLiteral(", motorPower=") + TextForms::doubleText(m_motorPower) + QStringLiteral(", motorTorque=")
           + TextForms::doubleText(m_motorTorque) + QStringLiteral(", motorSpeed=") + QString::number(m_motorSpeed)
           + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
