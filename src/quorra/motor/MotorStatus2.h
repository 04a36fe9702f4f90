#pragma once
// The motor's second status frame: gear temperature, high and low supply voltage, power factor.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorStatus2
{
public:
    static constexpr std::size_t PayloadSize = 7;

    MotorStatus2() = default;
    // Decodes at least 7 bytes; fewer raise ShortDataError.
    explicit MotorStatus2(std::span<const std::uint8_t> payload);
    static std::optional<MotorStatus2> decode(std::span<const std::uint8_t> payload);

    double gearTemp() const { return m_gearTemp; }
    double motorHighV() const { return m_motorHighV; }
    double motorLowV() const { return m_motorLowV; }
    int motorPowerFactor() const { return m_motorPowerFactor; }

    QString toString() const;
    friend bool operator==(const MotorStatus2 &, const MotorStatus2 &) = default;

private:
    double m_gearTemp = 0.0;
    double m_motorHighV = 0.0;
    double m_motorLowV = 0.0;
    int m_motorPowerFactor = 0;
};

} // namespace gantrel::quorra::motor
