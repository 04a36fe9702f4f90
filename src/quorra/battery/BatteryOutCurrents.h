#pragma once
// The battery's output-current frame: the output current and its average, in amperes (never
// negative: the frame carries unsigned values). Immutable once built.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::battery {

class BatteryOutCurrents
{
public:
    static constexpr std::size_t PayloadSize = 4;

    BatteryOutCurrents() = default;
    // Two unsigned 16-bit milliampere values; fewer than 4 bytes raise ShortDataError.
    explicit BatteryOutCurrents(std::span<const std::uint8_t> payload);
    static std::optional<BatteryOutCurrents> decode(std::span<const std::uint8_t> payload);

    double getBatteryOutCurrent() const { return m_BatteryOutCurrent; }
    double getBatteryAvgOutCurrent() const { return m_BatteryAvgOutCurrent; }

    QString toString() const;
    friend bool operator==(const BatteryOutCurrents &, const BatteryOutCurrents &) = default;

private:
    double m_BatteryOutCurrent = 0.0;
    double m_BatteryAvgOutCurrent = 0.0;
};

} // namespace gantrel::quorra::battery
