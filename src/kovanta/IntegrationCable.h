#pragma once
// The Kovanta integration cable.

namespace gantrel::kovanta {

class IntegrationCable
{
public:
    virtual ~IntegrationCable() = default;
};

} // namespace gantrel::kovanta
