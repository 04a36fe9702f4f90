#pragma once
// The motor's third status frame: bike pitch and roll, lock and supply switches, movement and
// the bike's power state.
#include "quorra/motor/BikePowerState.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorStatus3
{
public:
    static constexpr std::size_t PayloadSize = 7;

    MotorStatus3() = default;
    // Decodes at least 7 bytes; fewer raise ShortDataError.
    explicit MotorStatus3(std::span<const std::uint8_t> payload);
    static std::optional<MotorStatus3> decode(std::span<const std::uint8_t> payload);

    // Angles are 9-bit two's complement: byte 0 plus the sign in bit 0 of byte 1 (-256 to 255).
    int bikePitch() const { return m_bikePitch; }
    int bikeRoll() const { return m_bikeRoll; }
    bool bikeLocked() const { return m_bikeLocked; }
    bool motor12VSwitched() const { return m_motor12VSwitched; }
    bool motor5VSwitched() const { return m_motor5VSwitched; }
    int motorState12V() const { return m_motorState12V; }
    int motorState5V() const { return m_motorState5V; }
    bool digitallyLocked() const { return m_digitallyLocked; }
    bool bikeMoving() const { return m_bikeMoving; }
    BikePowerState bikePowerState() const { return m_bikePowerState; }

    QString toString() const;
    friend bool operator==(const MotorStatus3 &, const MotorStatus3 &) = default;

private:
    int m_bikePitch = 0;
    int m_bikeRoll = 0;
    bool m_bikeLocked = false;
    bool m_motor12VSwitched = false;
    bool m_motor5VSwitched = false;
    int m_motorState12V = 0;
    int m_motorState5V = 0;
    bool m_digitallyLocked = false;
    bool m_bikeMoving = false;
    BikePowerState m_bikePowerState = BikePowerState::NA;
};

} // namespace gantrel::quorra::motor
