#pragma once
// A module's values and subscribers, one slot per key it was subscribed or published under.
// The keys are process-wide; the slots are the module's own, so frames of one module never
// reach another module's subscribers and a new module never hands out an old one's values.
// close() (the module's shut-down) drops every slot and refuses new ones.
//
// A slot is made when the first subscriber comes for its key; publishing only looks one up
// (no allocation), so a value published under a key nobody subscribed to is not kept.
#include "quorra/Property.h"
#include "quorra/PropertySlot.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace gantrel::quorra {

class ModuleProperties
{
public:
    ModuleProperties() = default;
    ModuleProperties(const ModuleProperties &) = delete;
    ModuleProperties &operator=(const ModuleProperties &) = delete;

    // The key's slot, made when missing; nullptr once closed.
    template <typename T>
    std::shared_ptr<PropertySlot<T>> slotFor(const Property<T> &key)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return nullptr;
        auto &slot = m_slots[&key];
        if (!slot)
            slot = std::make_shared<PropertySlot<T>>();
        // A key of type T only ever gets a slot of type T.
        return std::static_pointer_cast<PropertySlot<T>>(slot);
    }

    // The key's slot, or nullptr when the key has none.
    template <typename T>
    std::shared_ptr<PropertySlot<T>> find(const Property<T> &key) const
    {
        return std::static_pointer_cast<PropertySlot<T>>(findBase(key));
    }

    std::size_t subscriberCount(const PropertyBase &key) const;

    // Drops every slot, each waiting for deliveries still running on other threads; later calls
    // of slotFor give nullptr.
    void close();

private:
    std::shared_ptr<PropertySlotBase> findBase(const PropertyBase &key) const;

    mutable std::mutex m_mutex; // the map and the flag, never a call into a slot
    std::unordered_map<const PropertyBase *, std::shared_ptr<PropertySlotBase>> m_slots;
    bool m_closed = false;
};

} // namespace gantrel::quorra
