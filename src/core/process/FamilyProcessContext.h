#pragma once
// The process context of one family: what its processes read of the application, installed by
// the family's main-window duties so that process code never links the windows. Each provider
// may be empty: then its value is absent, as without that family. Providers run on the caller's
// thread and must be thread-safe.
#include "core/process/ProvidersSlot.h"

#include <utility>

namespace gantrel::core::process {

template <class P>
class FamilyProcessContext
{
public:
    using Providers = P;

    FamilyProcessContext() = delete;

    // Replaces the installed providers.
    static void install(Providers providers) { slot().install(std::move(providers)); }
    // A copy of the installed providers (empty ones before install).
    static Providers current() { return slot().current(); }
    // Tests: back to nothing installed.
    static void resetForTesting() { install(Providers{}); }

private:
    // Never destroyed: objects that outlive static destruction may still read it.
    static ProvidersSlot<Providers>& slot()
    {
        static auto* s = new ProvidersSlot<Providers>;
        return *s;
    }
};

} // namespace gantrel::core::process
