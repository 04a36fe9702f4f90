#pragma once
// A post-update action of the update windows: whether it should run, and what it does.

namespace gantrel::core::helpers {

class Action
{
public:
    virtual ~Action() = default;
    virtual bool shouldRun() const = 0;
    virtual void run() = 0;
};

} // namespace gantrel::core::helpers
