#include "quorra/motor/MotorStatus2.h"

#include "quorra/motor/MotorRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

using utility::TextForms;

MotorStatus2::MotorStatus2(std::span<const std::uint8_t> payload)
{
    const auto f = MotorRecordLayout::read<4>("MotorStatus2", "<hHHB", PayloadSize, payload);
    m_gearTemp = static_cast<double>(f[0]) / 10.0;
    m_motorHighV = static_cast<double>(f[1]) / 1000.0;
    m_motorLowV = static_cast<double>(f[2]) / 1000.0;
    m_motorPowerFactor = static_cast<int>(f[3]);
}

std::optional<MotorStatus2> MotorStatus2::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorStatus2(payload);
}

QString MotorStatus2::toString() const
{
    return QStringLiteral("MotorStatus2{gearTemp=") + TextForms::doubleText(m_gearTemp) + QStringLiteral(", motorHighV=")
           + TextForms::doubleText(m_motorHighV) + QStringLiteral(", motorLowV=") + TextForms::doubleText(m_motorLowV)
           + QStringLiteral(", motorPowerFactor=") + QString::number(m_motorPowerFactor) + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
