#pragma once
// The Quorra range-extender module.

namespace gantrel::quorra::rangeextender {

class RangeExtender
{
public:
    virtual ~RangeExtender() = default;
};

} // namespace gantrel::quorra::rangeextender
