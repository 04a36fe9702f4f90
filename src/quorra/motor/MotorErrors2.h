#pragma once
// The flags set in the motor's second error frame, by global code. Its bits stand for table
// positions from 64 on, which the motor's table does not hold, so the map is always empty.
// Immutable once built.
#include "quorra/ModuleType.h"
#include "quorra/motor/MotorErrorFlag.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorErrors2
{
public:
    // Bit 0 of the frame stands for this table position.
    static constexpr std::int32_t Offset = 64;

    MotorErrors2() = default;
    // moduleType: the motor's type while it is APP_CONNECTED, nothing otherwise (codes then
    // carry "99"). Any payload is accepted.
    MotorErrors2(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
        : m_errors(MotorErrorFlags::parse(payload, Offset, moduleType))
    {
    }

    const MotorErrorMap &errors() const { return m_errors; }

    friend bool operator==(const MotorErrors2 &, const MotorErrors2 &) = default;

private:
    MotorErrorMap m_errors;
};

} // namespace gantrel::quorra::motor
