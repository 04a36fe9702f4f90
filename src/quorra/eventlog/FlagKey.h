#pragma once
// Which flag an event carries, as a table and a 1-based number (0 for the generic flag): the
// identity of one flag constant, compared without touching the tables themselves.
#include <cstdint>

namespace gantrel::quorra::eventlog {

enum class FlagTable : std::uint8_t { Generic, Motor, TorqueSensor, Battery, Display };

struct FlagKey
{
    FlagTable table = FlagTable::Generic;
    std::uint8_t number = 0; // the flag's id (its bit number); 0 for ComponentOnline

    friend constexpr bool operator==(FlagKey a, FlagKey b) = default;
};

} // namespace gantrel::quorra::eventlog
