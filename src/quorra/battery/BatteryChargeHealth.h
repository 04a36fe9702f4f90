#pragma once
// The battery's charge and health frame: state of charge and of health (percent, as received),
// charge cycles, full-charge and remaining capacity in ampere-hours. Immutable once built.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::battery {

class BatteryChargeHealth
{
public:
    static constexpr std::size_t PayloadSize = 8;

    BatteryChargeHealth() = default;
    // "<BBHHH"; fewer than 8 bytes raise ShortDataError.
    explicit BatteryChargeHealth(std::span<const std::uint8_t> payload);
    static std::optional<BatteryChargeHealth> decode(std::span<const std::uint8_t> payload);

    std::int32_t getBatterySoC() const { return m_BatterySoC; }
    std::int32_t getBatterySoH() const { return m_BatterySoH; }
    std::int32_t getBatteryCycleCounter() const { return m_BatteryCycleCounter; }
    double getBatteryFullChargeCapacity() const { return m_BatteryFullChargeCapacity; }
    double getBatteryRemainingCapacity() const { return m_BatteryRemainingCapacity; }

    QString toString() const;
    friend bool operator==(const BatteryChargeHealth &, const BatteryChargeHealth &) = default;

private:
    std::int32_t m_BatterySoC = 0;
    std::int32_t m_BatterySoH = 0;
    std::int32_t m_BatteryCycleCounter = 0;
    double m_BatteryFullChargeCapacity = 0.0;
    double m_BatteryRemainingCapacity = 0.0;
};

} // namespace gantrel::quorra::battery
