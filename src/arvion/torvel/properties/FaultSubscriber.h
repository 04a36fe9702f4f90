#pragma once
// Told of each fault the fault memory files.

namespace gantrel::arvion::torvel::properties {

struct Fault;

class FaultSubscriber
{
public:
    virtual ~FaultSubscriber() = default;
    virtual void faultReceived(const Fault& fault) = 0;
};

} // namespace gantrel::arvion::torvel::properties
