#pragma once
// The process-wide manager of the first-generation unit: owns the one Torvel model.

#include <memory>

namespace gantrel::arvion::torvel {

class Torvel;

class TorvelManager
{
public:
    // The Torvel, created on first use (thread-safe).
    static std::shared_ptr<Torvel> getTorvel();
};

} // namespace gantrel::arvion::torvel
