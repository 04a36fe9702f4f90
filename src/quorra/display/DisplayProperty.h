#pragma once
// The display's live-value keys. Each key is built on first use and lives for the whole
// process; a key with a frame makes the display listen to that frame while it has subscribers
// (the status frame always: the display keeps a standing subscription on STATUS).
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/display/DisplayErrors.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/parameters/Parameters.h"

#include <cstdint>
#include <vector>

namespace gantrel::quorra::display {

class DisplayProperty
{
public:
    DisplayProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    static Property<::gantrel::quorra::parameters::Parameters> &PARAMETERS();
    static Property<DisplayStatus> &STATUS();
    // Bound to the display's command frame; nothing publishes on it.
    static Property<std::vector<std::uint8_t>> &COMMAND();
    static Property<DisplayErrors> &ERRORS();
};

} // namespace gantrel::quorra::display
