#include "utility/ModuleProperties.h"

#include <vector>

namespace gantrel::utility {

std::shared_ptr<PropertySlotBase> ModuleProperties::findBase(const void *key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_slots.find(key);
    return it == m_slots.end() ? nullptr : it->second;
}

std::size_t ModuleProperties::subscriberCount(const void *key) const
{
    const auto slot = findBase(key);
    return slot ? slot->subscriberCount() : 0;
}

void ModuleProperties::close()
{
    std::vector<std::shared_ptr<PropertySlotBase>> taken;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        taken.reserve(m_slots.size());
        for (auto &[key, slot] : m_slots)
            taken.push_back(std::move(slot));
        m_slots.clear();
    }
    // Outside the lock: closing waits for running deliveries, which may look taken up.
    for (const auto &slot : taken)
        slot->close();
}

} // namespace gantrel::utility
