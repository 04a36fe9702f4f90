#pragma once
// The Kovanta drive unit.

namespace gantrel::kovanta {

class DriveUnit
{
public:
    virtual ~DriveUnit() = default;
};

} // namespace gantrel::kovanta
