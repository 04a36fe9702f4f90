#include "quorra/battery/BatteryVoltages.h"

#include "quorra/battery/BatteryRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::battery {

using utility::TextForms;

BatteryVoltages::BatteryVoltages(std::span<const std::uint8_t> payload)
{
    const auto f = BatteryRecordLayout::read<4>("BattVoltages", "<HHHH", PayloadSize, payload);
    m_batteryStackV = static_cast<double>(f[0]) / 1000.0;
    m_batteryOutputV = static_cast<double>(f[1]) / 1000.0;
    m_batteryLowestCellV = static_cast<double>(f[2]) / 1000.0;
    m_batteryHighestCellV = static_cast<double>(f[3]) / 1000.0;
}

std::optional<BatteryVoltages> BatteryVoltages::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return BatteryVoltages(payload);
}

QString BatteryVoltages::toString() const
{
    return QStringLiteral("BattVoltages{batteryStackV=") + TextForms::doubleText(m_batteryStackV)
           + QStringLiteral(", batteryOutputV=") + TextForms::doubleText(m_batteryOutputV)
           + QStringLiteral(", batteryLowestCellV=") + TextForms::doubleText(m_batteryLowestCellV)
           + QStringLiteral(", batteryHighestCellV=") + TextForms::doubleText(m_batteryHighestCellV)
           + QStringLiteral("}");
}

} // namespace gantrel::quorra::battery
