#include "quorra/battery/BatteryChargeHealth.h"

#include "quorra/battery/BatteryRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::battery {

using utility::TextForms;

BatteryChargeHealth::BatteryChargeHealth(std::span<const std::uint8_t> payload)
{
    const auto f = BatteryRecordLayout::read<5>("BattChargeHealth", "<BBHHH", PayloadSize, payload);
    m_BatterySoC = static_cast<std::int32_t>(f[0]);
    m_BatterySoH = static_cast<std::int32_t>(f[1]);
    m_BatteryCycleCounter = static_cast<std::int32_t>(f[2]);
    m_BatteryFullChargeCapacity = static_cast<double>(f[3]) / 1000.0;
    m_BatteryRemainingCapacity = static_cast<double>(f[4]) / 1000.0;
}

std::optional<BatteryChargeHealth> BatteryChargeHealth::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return BatteryChargeHealth(payload);
}

QString BatteryChargeHealth::toString() const
{
    return QStringLiteral("BatteryChargeHealth{BatterySoC=") + QString::number(m_BatterySoC)
           + QStringLiteral(", BatterySoH=") + QString::number(m_BatterySoH) + QStringLiteral(", BatteryCycleCounter=")
           + QString::number(m_BatteryCycleCounter) + QStringLiteral(", BatteryFullChargeCapacity=")
           + TextForms::doubleText(m_BatteryFullChargeCapacity) + QStringLiteral(", BatteryRemainingCapacity=")
           + TextForms::doubleText(m_BatteryRemainingCapacity) + QStringLiteral("}");
}

} // namespace gantrel::quorra::battery
