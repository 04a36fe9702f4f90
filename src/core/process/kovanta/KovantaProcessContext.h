#pragma once
// What the Kovanta processes read of the application: the Kovanta system, installed by the
// Kovanta main-window duties so that process code never links the windows. An empty provider
// gives no system, as without a Kovanta family. Providers run on the caller's thread and must
// be thread-safe.
#include <functional>
#include <memory>

namespace gantrel::kovanta { class KovantaSystem; }

namespace gantrel::core::process {

template <class Providers>
class ProvidersSlot;

class KovantaProcessContext
{
public:
    struct Providers
    {
        // The Kovanta system (made on first use).
        std::function<std::shared_ptr<kovanta::KovantaSystem>()> kovantaSystem;
    };

    KovantaProcessContext() = delete;

    // Replaces the installed providers.
    static void install(Providers providers);
    // A copy of the installed providers (empty ones before install).
    static Providers current();
    // Tests: back to nothing installed.
    static void resetForTesting();

private:
    static ProvidersSlot<Providers>& slot();
};

} // namespace gantrel::core::process
