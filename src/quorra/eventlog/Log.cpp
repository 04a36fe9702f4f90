#include "quorra/eventlog/Log.h"

#include <utility>

namespace gantrel::quorra::eventlog {

Log::Log(Event event) : m_event(std::move(event)) {}

} // namespace gantrel::quorra::eventlog
