#pragma once
// The Quorra torque-sensor module.

namespace gantrel::quorra::torquesensor {

class TorqueSensor
{
public:
    virtual ~TorqueSensor() = default;
};

} // namespace gantrel::quorra::torquesensor
