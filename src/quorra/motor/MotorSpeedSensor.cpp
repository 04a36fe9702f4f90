#include "quorra/motor/MotorSpeedSensor.h"

#include "quorra/motor/MotorRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

using utility::TextForms;

MotorSpeedSensor::MotorSpeedSensor(std::span<const std::uint8_t> payload)
{
    const auto f = MotorRecordLayout::read<3>("MotorSpeedSensor", "<HHI", PayloadSize, payload);
    m_bikeSpeed = static_cast<double>(f[0]) / 100.0;
    m_wheelAccTickPeriod = static_cast<double>(f[1]) / 2048.0;
    m_wheelTicks = f[2];
}

std::optional<MotorSpeedSensor> MotorSpeedSensor::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorSpeedSensor(payload);
}

QString MotorSpeedSensor::toString() const
{
    return QStringLiteral("MotorSpeedSensor{bikeSpeed=") + TextForms::doubleText(m_bikeSpeed)
           + QStringLiteral(", wheelAccTickPeriod=") + TextForms::doubleText(m_wheelAccTickPeriod)
           + QStringLiteral(", wheelTicks=") + QString::number(m_wheelTicks) + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
