#pragma once
// The battery's temperature frame: highest and lowest cell, hottest power MOSFET and the
// battery-management board, in degrees Celsius. Immutable once built.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::battery {

class BatteryTemps
{
public:
    static constexpr std::size_t PayloadSize = 8;

    BatteryTemps() = default;
    // Four signed 16-bit values in hundredths of a degree; fewer than 8 bytes raise ShortDataError.
    explicit BatteryTemps(std::span<const std::uint8_t> payload);
    static std::optional<BatteryTemps> decode(std::span<const std::uint8_t> payload);

    double getBatteryHighestCellTemp() const { return m_BatteryHighestCellTemp; }
    double getBatteryLowestCellTemp() const { return m_BatteryLowestCellTemp; }
    double getBatteryHighestMFetTemp() const { return m_BatteryHighestMFetTemp; }
    double getBatteryBMSBoardTemp() const { return m_BatteryBMSBoardTemp; }

    QString toString() const;
    friend bool operator==(const BatteryTemps &, const BatteryTemps &) = default;

private:
    double m_BatteryHighestCellTemp = 0.0;
    double m_BatteryLowestCellTemp = 0.0;
    double m_BatteryHighestMFetTemp = 0.0;
    double m_BatteryBMSBoardTemp = 0.0;
};

} // namespace gantrel::quorra::battery
