#pragma once
// A simulated Quorra range extender for tests: the simulated battery's shape (same frames,
// same parameter table from id 0 to 15) with the range extender's role and heart-beat, module
// type VESSA_RE_240_P unless told.
//
//   auto& rangeExtender = bike.add<SimulatedRangeExtender>();
#include "support/quorra/SimulatedBattery.h"

namespace gantrel::test::quorra {

class SimulatedRangeExtender : public SimulatedBattery
{
public:
    static Options defaults()
    {
        Options o;
        o.typeCode = 2; // VESSA_RE_240_P
        return o;
    }

    SimulatedRangeExtender(std::shared_ptr<connectivity::CANif> end, Options options)
        : SimulatedBattery(std::move(end), options, gantrel::quorra::DeviceRole::RANGE_EXTENDER, CANID::RangeExtHeartbeat)
    {
    }
    explicit SimulatedRangeExtender(std::shared_ptr<connectivity::CANif> end)
        : SimulatedRangeExtender(std::move(end), defaults())
    {
    }
};

} // namespace gantrel::test::quorra
