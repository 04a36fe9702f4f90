#include "quorra/battery/BatteryStatus.h"

#include "quorra/battery/BatteryRecordLayout.h"

#include <algorithm>
#include <array>

namespace gantrel::quorra::battery {

BatteryStatus::BatteryStatus(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
{
    BatteryRecordLayout::check("BattStatus", PayloadSize, payload);
    m_batteryOpMode = BatteryOpModes::valueOf(payload[0]);
    m_batteryStatusFlags0 = BatteryStatusFlags0Table::parseFlags(payload[1]);
    m_batteryStatusFlags1 = payload[2];
    m_batteryStatusFlags2 = payload[3];
    std::array<std::uint8_t, 4> word{};
    const auto present = payload.subspan(4, std::min<std::size_t>(payload.size() - 4, word.size()));
    std::copy(present.begin(), present.end(), word.begin());
    m_batteryErrorFlags = BatteryErrorFlagTable::parseFlags(word, moduleType);
}

std::optional<BatteryStatus> BatteryStatus::decode(std::span<const std::uint8_t> payload,
                                                   std::optional<ModuleType> moduleType)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return BatteryStatus(payload, moduleType);
}

QString BatteryStatus::toString() const
{
    return QStringLiteral("BatteryStatus{batteryOpMode=") + battery::toString(m_batteryOpMode)
           + QStringLiteral(", batteryStatusFlags0=") + battery::toString(m_batteryStatusFlags0)
           + QStringLiteral(", batteryStatusFlags1=") + QString::number(m_batteryStatusFlags1)
           + QStringLiteral(", batteryStatusFlags2=") + QString::number(m_batteryStatusFlags2)
           + QStringLiteral(", batteryErrorFlags=") + battery::toString(m_batteryErrorFlags) + QStringLiteral("}");
}

} // namespace gantrel::quorra::battery
