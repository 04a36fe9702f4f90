#pragma once
// The Quorra gear-sensor module.

namespace gantrel::quorra::gearsensor {

class GearSensor
{
public:
    virtual ~GearSensor() = default;
};

} // namespace gantrel::quorra::gearsensor
