#pragma once
// The motor's speed-sensor frame: bike speed, the wheel's accumulated tick period and the
// wheel tick counter (an unsigned 32-bit count).
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorSpeedSensor
{
public:
    static constexpr std::size_t PayloadSize = 8;

    MotorSpeedSensor() = default;
    // Decodes at least 8 bytes; fewer raise ShortDataError.
    explicit MotorSpeedSensor(std::span<const std::uint8_t> payload);
    static std::optional<MotorSpeedSensor> decode(std::span<const std::uint8_t> payload);

    double bikeSpeed() const { return m_bikeSpeed; }
    double wheelAccTickPeriod() const { return m_wheelAccTickPeriod; }
    std::int64_t wheelTicks() const { return m_wheelTicks; }

    QString toString() const;
    friend bool operator==(const MotorSpeedSensor &, const MotorSpeedSensor &) = default;

private:
    double m_bikeSpeed = 0.0;
    double m_wheelAccTickPeriod = 0.0;
    std::int64_t m_wheelTicks = 0;
};

} // namespace gantrel::quorra::motor
