#pragma once
// The Kovanta battery.

namespace gantrel::kovanta {

class Battery
{
public:
    virtual ~Battery() = default;
};

} // namespace gantrel::kovanta
