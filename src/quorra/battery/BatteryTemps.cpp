#include "quorra/battery/BatteryTemps.h"

#include "quorra/battery/BatteryRecordLayout.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::battery {

using utility::TextForms;

BatteryTemps::BatteryTemps(std::span<const std::uint8_t> payload)
{
    const auto f = BatteryRecordLayout::read<4>("BattTemps", "<hhhh", PayloadSize, payload);
    m_BatteryHighestCellTemp = static_cast<double>(f[0]) / 100.0;
    m_BatteryLowestCellTemp = static_cast<double>(f[1]) / 100.0;
    m_BatteryHighestMFetTemp = static_cast<double>(f[2]) / 100.0;
    m_BatteryBMSBoardTemp = static_cast<double>(f[3]) / 100.0;
}

std::optional<BatteryTemps> BatteryTemps::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return BatteryTemps(payload);
}

QString BatteryTemps::toString() const
{
    return QStringLiteral("BatteryTemps{BatteryHighestCellTemp=") + TextForms::doubleText(m_BatteryHighestCellTemp)
           + QStringLiteral(", BatteryLowestCellTemp=") + TextForms::doubleText(m_BatteryLowestCellTemp)
           + QStringLiteral(", BatteryHighestMFetTemp=") + TextForms::doubleText(m_BatteryHighestMFetTemp)
           + QStringLiteral(", BatteryBMSBoardTemp=") + TextForms::doubleText(m_BatteryBMSBoardTemp)
           + QStringLiteral("}");
}

} // namespace gantrel::quorra::battery
