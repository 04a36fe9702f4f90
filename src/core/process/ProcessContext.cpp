#include "core/process/ProcessContext.h"

#include <mutex>

namespace gantrel::core::process {

namespace {

struct Slot
{
    std::mutex mutex;
    ProcessContext::Providers providers;
};

Slot& slot()
{
    static Slot s;
    return s;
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

void ProcessContext::resetForTesting()
{
    install(Providers{});
}

} // namespace gantrel::core::process
