#pragma once
// A module's values and subscribers, one slot per key it was subscribed or published under
// (shared by the device families). The keys are process-wide objects, identified here by their
// address; the slots are the module's own, so frames of one module never reach another
// module's subscribers and a new module never hands out an old one's values. close() (the
// module's shut-down) drops every slot and refuses new ones.
//
// A slot is made when the first subscriber comes for its key; publishing only looks one up
// (no allocation), so a value published under a key nobody subscribed to is not kept. A key
// always gets the same slot type (the family's typed key decides it).
#include "utility/PropertySlotBase.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace gantrel::utility {

class ModuleProperties
{
public:
    ModuleProperties() = default;
    ModuleProperties(const ModuleProperties &) = delete;
    ModuleProperties &operator=(const ModuleProperties &) = delete;

    // The key's slot, made when missing; nullptr once closed.
    template <typename Slot>
    std::shared_ptr<Slot> slotFor(const void *key)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return nullptr;
        auto &slot = m_slots[key];
        if (!slot)
            slot = std::make_shared<Slot>();
        return std::static_pointer_cast<Slot>(slot);
    }

    // The key's slot, or nullptr when the key has none.
    template <typename Slot>
    std::shared_ptr<Slot> find(const void *key) const
    {
        return std::static_pointer_cast<Slot>(findBase(key));
    }

    std::size_t subscriberCount(const void *key) const;

    // Drops every slot, each waiting for deliveries still running on other threads; later calls
    // of slotFor give nullptr.
    void close();

private:
    std::shared_ptr<PropertySlotBase> findBase(const void *key) const;

    mutable std::mutex m_mutex; // the map and the flag, never a call into a slot
    std::unordered_map<const void *, std::shared_ptr<PropertySlotBase>> m_slots;
    bool m_closed = false;
};

} // namespace gantrel::utility
