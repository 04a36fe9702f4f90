#include "quorra/battery/BatteryOutCurrents.h"

#include "quorra/battery/BatteryRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::battery {

using utility::TextForms;

BatteryOutCurrents::BatteryOutCurrents(std::span<const std::uint8_t> payload)
{
    const auto f = BatteryRecordLayout::read<2>("BattOutCurrents", "<HH", PayloadSize, payload);
    m_BatteryOutCurrent = static_cast<double>(f[0]) / 1000.0;
    m_BatteryAvgOutCurrent = static_cast<double>(f[1]) / 1000.0;
}

std::optional<BatteryOutCurrents> BatteryOutCurrents::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return BatteryOutCurrents(payload);
}

QString BatteryOutCurrents::toString() const
{
    return QStringLiteral("BattAvrOutCurrent{battOutCurrent=") + TextForms::doubleText(m_BatteryOutCurrent)
           + QStringLiteral(", battAvgOutCurrent=") + TextForms::doubleText(m_BatteryAvgOutCurrent) + QStringLiteral("}");
}

} // namespace gantrel::quorra::battery
