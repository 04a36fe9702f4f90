#pragma once
// The motor's overall status (bits 0-2 of byte 0 of its first status frame).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class MotorStatus : std::int32_t {
    IDLE,
    ACTIVE,
    WARNING,
    ERROR,
};

class MotorStatuses
{
public:
    MotorStatuses() = delete;

    static constexpr utility::CodedEnumTable<MotorStatus, 4> Table{{{
                                                                       {MotorStatus::IDLE, 0, "IDLE"},
                                                                       {MotorStatus::ACTIVE, 1, "ACTIVE"},
                                                                       {MotorStatus::WARNING, 2, "WARNING"},
                                                                       {MotorStatus::ERROR, 3, "ERROR"},
                                                                   }},
                                                                   MotorStatus::IDLE};

    // Any int: registered codes; IDLE for any other code.
    static constexpr MotorStatus valueOf(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<MotorStatus, 4> values() { return Table.values(); }
};

constexpr std::int32_t code(MotorStatus value)
{
    return MotorStatuses::Table.row(value).code;
}
// The constant's name.
inline QString toString(MotorStatus value)
{
    return MotorStatuses::Table.text(value);
}

} // namespace gantrel::quorra::motor
