#pragma once
// The property table of the TorqueSensor module class: its live-value keys, made once on first use
// and shared by every module of the class. The first three rows are the module core's.
#include "kovanta/HeartBeat.h"
#include "kovanta/ModuleState.h"
#include "kovanta/Property.h"
#include "kovanta/parameters/Parameters.h"

namespace gantrel::kovanta {

class TSProperty
{
public:
    TSProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY_STATE();
    static Property<HeartBeat> &HEART_BEAT();
    static Property<parameters::Parameters> &PARAMETERS();
};

} // namespace gantrel::kovanta
