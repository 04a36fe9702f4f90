#pragma once
// The severity of a logged event by the reporting module's role and the event number. Events
// always carry this severity (NA included); the live-data page shows it for a running module's
// flag, falling back to the flag's own severity where this gives NA.
#include "quorra/DeviceRole.h"
#include "quorra/EventSeverity.h"

#include <cstdint>

namespace gantrel::quorra {

class EventSeverityMapper
{
public:
    EventSeverityMapper() = delete;

    // NA for role NA; INFO for number 0 and NA otherwise for the roles without a table; the
    // role's table for MOTOR, TS, BATTERY, RANGE_EXTENDER and DISPLAY (NA outside it). Never
    // fails; lock-free.
    static EventSeverity map(DeviceRole role, std::int32_t number);
};

} // namespace gantrel::quorra
