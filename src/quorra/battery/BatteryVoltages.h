#pragma once
// The battery's voltages frame: stack, output, lowest and highest cell voltage in volts.
// Immutable once built.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::battery {

class BatteryVoltages
{
public:
    static constexpr std::size_t PayloadSize = 8;

    // All values 0.0, as before the first frame.
    BatteryVoltages() = default;
    // Four unsigned 16-bit millivolt values; fewer than 8 bytes raise ShortDataError.
    explicit BatteryVoltages(std::span<const std::uint8_t> payload);
    static std::optional<BatteryVoltages> decode(std::span<const std::uint8_t> payload);

    double getBatteryStackV() const { return m_batteryStackV; }
    double getBatteryOutputV() const { return m_batteryOutputV; }
    double getBatteryLowestCellV() const { return m_batteryLowestCellV; }
    double getBatteryHighestCellV() const { return m_batteryHighestCellV; }

    QString toString() const;
    friend bool operator==(const BatteryVoltages &, const BatteryVoltages &) = default;

private:
    double m_batteryStackV = 0.0;
    double m_batteryOutputV = 0.0;
    double m_batteryLowestCellV = 0.0;
    double m_batteryHighestCellV = 0.0;
};

} // namespace gantrel::quorra::battery
