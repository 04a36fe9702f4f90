#pragma once
// The Quorra motor module (grows with the motor's own work).

namespace gantrel::quorra::motor {

class Motor
{
public:
    virtual ~Motor() = default;
};

} // namespace gantrel::quorra::motor
