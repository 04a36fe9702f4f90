#pragma once
// The battery's live-value keys. Each key is built on first use and lives for the whole
// process; a key with a frame makes the battery listen to that frame while it has subscribers.
#include "quorra/HeartBeat.h"
#include "quorra/ModuleState.h"
#include "quorra/Property.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryOutCurrents.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"
#include "quorra/parameters/Parameters.h"

#include <cstdint>

namespace gantrel::quorra::battery {

class BatteryProperty
{
public:
    BatteryProperty() = delete;

    static Property<ModuleState> &CONNECTIVITY();
    static Property<HeartBeat> &HEART_BEAT();
    static Property<::gantrel::quorra::parameters::Parameters> &PARAMETERS();
    static Property<BatteryVoltages> &VOLTAGES();
    static Property<BatteryOutCurrents> &OUT_CURRENTS();
    static Property<BatteryChargeHealth> &CHARGE_HEALTH();
    // The battery's clock, milliseconds since 1970-01-01 00:00 UTC.
    static Property<std::int64_t> &DATETIME();
    static Property<BatteryStatus> &STATUS();
    static Property<BatteryTemps> &TEMPERATURES();
};

} // namespace gantrel::quorra::battery
