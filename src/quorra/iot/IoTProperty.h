#pragma once
// The IoT module's live-value keys. Each key is built on first use and lives for the whole
// process.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/parameters/Parameters.h"

namespace gantrel::quorra::iot {

class IoTProperty
{
public:
    IoTProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    // The set of every completed read (serial number, state of charge).
    static Property<::gantrel::quorra::parameters::Parameters> &PARAMETERS();
};

} // namespace gantrel::quorra::iot
