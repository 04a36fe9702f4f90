#pragma once
// The range extender's live-value keys, named as the battery's. Each key is built on first use
// and lives for the whole process.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/rangeextender/RangeExtenderChargeHealth.h"
#include "quorra/rangeextender/RangeExtenderOutCurrents.h"
#include "quorra/rangeextender/RangeExtenderStatus.h"
#include "quorra/rangeextender/RangeExtenderTemps.h"
#include "quorra/rangeextender/RangeExtenderVoltages.h"

#include <cstdint>

namespace gantrel::quorra::rangeextender {

class RangeExtenderProperty
{
public:
    RangeExtenderProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    static Property<RangeExtenderStatus> &STATUS();
    static Property<RangeExtenderChargeHealth> &CHARGE_HEALTH();
    static Property<RangeExtenderTemps> &TEMPERATURES();
    // The range extender's clock, milliseconds since 1970-01-01 00:00 UTC.
    static Property<std::int64_t> &DATETIME();
    // Nothing publishes on this key.
    static Property<::gantrel::quorra::parameters::Parameters> &PARAMETERS();
    static Property<RangeExtenderVoltages> &VOLTAGES();
    static Property<RangeExtenderOutCurrents> &OUT_CURRENTS();
};

} // namespace gantrel::quorra::rangeextender
