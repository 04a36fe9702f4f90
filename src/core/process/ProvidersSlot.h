#pragma once
// The installed providers of one process context: replaced as a whole by install, copied by
// every read, both under a lock. The old providers (and whatever they capture) are released
// outside the lock, so a provider's destruction may read the context again.
#include <mutex>
#include <utility>

namespace gantrel::core::process {

template <class Providers>
class ProvidersSlot
{
public:
    void install(Providers providers)
    {
        Providers old;
        {
            std::lock_guard lock(m_mutex);
            old = std::exchange(m_providers, std::move(providers));
        }
    }

    Providers current() const
    {
        std::lock_guard lock(m_mutex);
        return m_providers;
    }

private:
    mutable std::mutex m_mutex;
    Providers m_providers;
};

} // namespace gantrel::core::process
