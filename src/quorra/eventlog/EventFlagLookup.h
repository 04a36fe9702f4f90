#pragma once
// Finds the flag constant of a flag key in the flag tables the event log reads: the generic
// flag, and the motor's, torque sensor's, battery's and display's error-flag tables.
#include "quorra/EventFlag.h"
#include "quorra/eventlog/FlagKey.h"

namespace gantrel::quorra::eventlog {

class EventFlagLookup
{
public:
    EventFlagLookup() = delete;

    // The constant, or nullptr for a number outside its table. Lock-free.
    static const EventFlag *of(FlagKey key);
};

} // namespace gantrel::quorra::eventlog
