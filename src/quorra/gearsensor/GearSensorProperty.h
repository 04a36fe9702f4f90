#pragma once
// The gear sensor's live-value keys. Each key is built on first use and lives for the whole
// process.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/gearsensor/GearShiftState.h"

namespace gantrel::quorra::gearsensor {

class GearSensorProperty
{
public:
    GearSensorProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    // The direction of each gear shift, one value per frame.
    static Property<GearShiftState> &GEAR_SHIFT_STATE();
};

} // namespace gantrel::quorra::gearsensor
