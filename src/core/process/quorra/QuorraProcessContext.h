#pragma once
// What the Quorra processes read of the application: the Quorra system and the bike report's
// view of it, installed by the Quorra main-window duties so that process code never links the
// windows. Each provider may be empty: then its value is absent, as without a Quorra family.
// Providers run on the caller's thread and must be thread-safe.
#include "core/process/FamilyProcessContext.h"

#include <functional>
#include <memory>

namespace gantrel::quorra {
class QorSystem;
}
namespace gantrel::core::data {
class QorBikeSource;
}

namespace gantrel::core::process {

struct QuorraProcessProviders
{
    // The Quorra system (made on first use).
    std::function<std::shared_ptr<quorra::QorSystem>()> qorSystem;
    // The live Quorra bike as the bike report reads it. Without it every module counts as
    // never heard of.
    std::function<std::shared_ptr<data::QorBikeSource>()> qorBikeSource;
};

using QuorraProcessContext = FamilyProcessContext<QuorraProcessProviders>;

} // namespace gantrel::core::process
