#pragma once
// The Kovanta vehicle control unit.

namespace gantrel::kovanta {

class VCU
{
public:
    virtual ~VCU() = default;
};

} // namespace gantrel::kovanta
