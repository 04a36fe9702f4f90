/*
 * Resolves a flag key to its constant by choosing the table from key.table and the row from
 * key.number; a number without a row gives nullptr.
 */
#include "quorra/eventlog/EventFlagLookup.h"

#include "quorra/eventlog/GenericEventFlag.h"
#include "quorra/battery/BatteryErrorFlags.h"
#include "quorra/display/DisplayErrorFlag.h"
#include "quorra/motor/MotorErrorFlag.h"
#include "quorra/torquesensor/TSErrorFlag.h"

#include <span>

namespace gantrel::quorra::eventlog {

namespace {

// Row n - 1 of a flag table is the flag with id n.
template <typename Row>
const EventFlag *rowOf(std::span<const Row> rows, int number)
{
    // Number 1 is row 0. Rejecting 0 first matters because 0 - 1 cast to std::size_t would become
    // a huge index.
    if (number < 1 || static_cast<std::size_t>(number) > rows.size())
        return nullptr;
    return &rows[static_cast<std::size_t>(number - 1)];
}

} // namespace

const EventFlag *EventFlagLookup::of(FlagKey key)
{
    const int n = key.number;
    switch (key.table) {
    case FlagTable::Generic:
        return n == 0 ? &GenericEventFlag::ComponentOnline : nullptr;
    case FlagTable::Motor:
        return rowOf(motor::MotorErrorFlags::table(), n);
    case FlagTable::TorqueSensor:
        return rowOf(torquesensor::TSErrorFlags::table(), n);
    case FlagTable::Battery:
        return rowOf(battery::BatteryErrorFlagTable::table(), n);
    case FlagTable::Display:
        return rowOf(display::DisplayErrorFlagTable::table(), n);
    }
    // Reached only by a table value outside the enumerators.
    return nullptr;
}

} // namespace gantrel::quorra::eventlog
