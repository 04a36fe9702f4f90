#pragma once
// The Quorra battery module.

namespace gantrel::quorra::battery {

class Battery
{
public:
    virtual ~Battery() = default;
};

} // namespace gantrel::quorra::battery
