#pragma once
// The flags set in the motor's first error frame (its 64 bits are flags 1 to 64), by global
// code. Immutable once built.
#include "quorra/ModuleType.h"
#include "quorra/motor/MotorErrorFlag.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorErrors1
{
public:
    // Bit 0 of the frame stands for this table position.
    static constexpr std::int32_t Offset = 0;

    MotorErrors1() = default;
    // moduleType: the motor's type while it is APP_CONNECTED, nothing otherwise (codes then
    // carry "99"). Any payload is accepted.
    MotorErrors1(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
        : m_errors(MotorErrorFlags::parse(payload, Offset, moduleType))
    {
    }

    const MotorErrorMap &errors() const { return m_errors; }

    friend bool operator==(const MotorErrors1 &, const MotorErrors1 &) = default;

private:
    MotorErrorMap m_errors;
};

} // namespace gantrel::quorra::motor
