/*
 * Defines the ComponentOnline constant, initialised at compile time so that other static
 * initialisers can already use it.
 */
#include "quorra/eventlog/GenericEventFlag.h"

namespace gantrel::quorra::eventlog {

constinit const GenericEventFlag GenericEventFlag::ComponentOnline{GenericEventFlag::Id::ComponentOnline,
                                                                   "ComponentOnline", EventSeverity::INFO};

} // namespace gantrel::quorra::eventlog
