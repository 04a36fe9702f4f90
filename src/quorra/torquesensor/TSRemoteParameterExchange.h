#pragma once
// What a CAN interface offers when it can read torque-sensor parameter items from a sensor
// elsewhere (the remote-support relay): it takes one code byte per wanted item and reports the
// items it got, each with its values decoded as a local read decodes them. No interface kind
// of this program implements it yet; the torque sensor's remote read looks for it on its
// interface and reports failure without it.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace gantrel::quorra::torquesensor {

class TSRemoteParameterExchange
{
public:
    using Answer = std::pair<std::uint8_t, std::vector<std::int64_t>>; // item code, values

    virtual ~TSRemoteParameterExchange() = default;

    // False when the exchange could not run or failed; `answers` then counts for nothing.
    virtual bool exchangeTSParameters(std::span<const std::uint8_t> request, std::vector<Answer> &answers) = 0;
};

} // namespace gantrel::quorra::torquesensor
