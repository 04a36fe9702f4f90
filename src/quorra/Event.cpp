#include "quorra/Event.h"

#include <utility>

namespace gantrel::quorra {

Event::Event(QString code) : m_code(std::move(code)) {}

} // namespace gantrel::quorra
