#include "core/process/ProcessContext.h"

#include <mutex>

namespace gantrel::core::process {

namespace {

struct Slot
{
    std::mutex mutex;
    ProcessContext::Providers providers;
};

// Never destroyed: the main controller, and objects that outlive static destruction, install
// and read the providers until the very end of the program.
Slot& slot()
{
    static Slot* s = new Slot;
    return *s;
}

} // namespace

void ProcessContext::install(Providers providers)
{
    Providers old;
    {
        std::lock_guard lock(slot().mutex);
        old = std::exchange(slot().providers, std::move(providers));
    }
    // The old providers (and whatever they capture) are released outside the lock.
}

ProcessContext::Providers ProcessContext::current()
{
    std::lock_guard lock(slot().mutex);
    return slot().providers;
}

ProcessContext::TextLookup ProcessContext::coreTexts()
{
    std::function<TextLookup()> provider;
    {
        std::lock_guard lock(slot().mutex);
        provider = slot().providers.coreBundle;
    }
    return provider ? provider() : TextLookup{};
}

void ProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
