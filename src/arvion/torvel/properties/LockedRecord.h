#pragma once
// Base of the unit's data records: one set of values behind the record's lock. A decoder
// replaces the whole set under the lock and fires "changed" once, on its own thread, after
// releasing it; readers copy the set under the same lock, so no reader meets half a refill.

#include "utility/Observable.h"

#include <cstdint>
#include <mutex>
#include <utility>

namespace gantrel::arvion::torvel::properties {

template <typename ValueSet>
class LockedRecord : public utility::Observable
{
public:
    using Values = ValueSet;

    // The values of the last answer, taken together.
    Values snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

    // Replaces every value and fires "changed".
    void store(const Values& values)
    {
        {
            std::lock_guard lock(m_mutex);
            m_values = values;
            ++m_replacements;
        }
        fireChanged();
    }

    // Back to the values before the first answer, without an event.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_values = Values{};
        ++m_replacements;
    }

protected:
    // Runs `change` on the values under the lock, then fires "changed".
    template <typename Change>
    void update(Change&& change)
    {
        {
            std::lock_guard lock(m_mutex);
            std::forward<Change>(change)(m_values);
        }
        fireChanged();
    }

    // Under the lock: how often store or reset replaced the values, so that a decoder that
    // knows what its last refill left can tell whether it still stands.
    std::uint64_t replacements() const { return m_replacements; }

    mutable std::mutex m_mutex;
    Values m_values{};

private:
    std::uint64_t m_replacements = 0;
};

} // namespace gantrel::arvion::torvel::properties
