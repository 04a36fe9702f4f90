#pragma once
// The torque sensor's live-value keys. Each key is built on first use and lives for the whole
// process; a key with a frame makes the sensor listen to that frame while it has subscribers.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/torquesensor/RSN.h"
#include "quorra/torquesensor/RawCadence.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueCadence.h"

namespace gantrel::quorra::torquesensor {

class TSProperty
{
public:
    TSProperty() = delete;

    // The connection state, on every change (no frame).
    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    // The result set of a successful ordinary batch read.
    static Property<quorra::parameters::Parameters> &PARAMETERS();
    // The parameter set of a successful read over the command channel.
    static Property<TSParametersMS> &PARAMETERS_MS();
    static Property<TorqueCadence> &TORQUE_CADENCE();
    // The filtered-torque samples, one per torque frame below 3000.0.
    static Property<torquesensor::RSN> &RSN();
    static Property<RawCadence> &RAW_CADENCE();
    static Property<TSStatus> &STATUS();
};

} // namespace gantrel::quorra::torquesensor
