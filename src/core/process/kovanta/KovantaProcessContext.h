#pragma once
// What the Kovanta processes read of the application: the Kovanta system, installed by the
// Kovanta main-window duties so that process code never links the windows. An empty provider
// gives no system, as without a Kovanta family. Providers run on the caller's thread and must
// be thread-safe.
#include "core/process/FamilyProcessContext.h"

#include <functional>
#include <memory>

namespace gantrel::kovanta {
class KovantaSystem;
}

namespace gantrel::core::process {

struct KovantaProcessProviders
{
    // The Kovanta system (made on first use).
    std::function<std::shared_ptr<kovanta::KovantaSystem>()> kovantaSystem;
};

using KovantaProcessContext = FamilyProcessContext<KovantaProcessProviders>;

} // namespace gantrel::core::process
