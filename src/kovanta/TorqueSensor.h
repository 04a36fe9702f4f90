#pragma once
// The Kovanta torque sensor.

namespace gantrel::kovanta {

class TorqueSensor
{
public:
    virtual ~TorqueSensor() = default;
};

} // namespace gantrel::kovanta
