#pragma once
// One decoded record of the Quorra event log; immutable once built.
#include "quorra/Event.h"

namespace gantrel::quorra::eventlog {

class Log
{
public:
    explicit Log(Event event);

    const Event &getEvent() const { return m_event; }

private:
    Event m_event;
};

} // namespace gantrel::quorra::eventlog
