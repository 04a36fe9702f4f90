#pragma once
// A module's subscriber bookkeeping (shared by the device families): the subscriptions each
// owner made with registerSubscriber (one per owner and key, so that the owner can drop them
// later) and every key ever registered on the module (each once, never shrinking). It holds how
// to undo each subscription, not the subscribers themselves; undoing runs outside its lock.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace gantrel::utility {

template <typename Key>
class SubscriberRegistry
{
public:
    using Unsubscribe = std::function<void()>;

    // Adds the key unless it is there.
    void rememberKey(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        rememberLocked(key);
    }
    // The registered keys in registration order.
    std::vector<const Key *> keys() const
    {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }

    // Makes the owner known (with no entries when it had none).
    void touch(const void *owner)
    {
        std::lock_guard lock(m_mutex);
        m_owners[owner];
    }
    // Remembers the key and stores the owner's entry for it, running attach under the
    // registry's lock so that a concurrent removal for the owner sees the entry and its
    // subscription together. Returns how to undo the owner's earlier entry for the key (empty
    // when it had none).
    Unsubscribe replace(const void *owner, const Key &key, Unsubscribe unsubscribe, const std::function<void()> &attach)
    {
        std::lock_guard lock(m_mutex);
        rememberLocked(key);
        auto &entries = m_owners[owner];
        Unsubscribe old;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const OwnerEntry &e) { return e.key == &key; });
        if (it != entries.end()) {
            old = std::move(it->unsubscribe);
            entries.erase(it);
        }
        entries.push_back({&key, std::move(unsubscribe)});
        attach();
        return old;
    }
    // Takes the owner's entry for the key out (empty when there is none).
    Unsubscribe take(const void *owner, const Key &key)
    {
        std::lock_guard lock(m_mutex);
        const auto owned = m_owners.find(owner);
        if (owned == m_owners.end())
            return {};
        auto &entries = owned->second;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const OwnerEntry &e) { return e.key == &key; });
        if (it == entries.end())
            return {};
        Unsubscribe taken = std::move(it->unsubscribe);
        entries.erase(it);
        return taken;
    }
    // Takes every entry of the owner out; the owner stays known.
    std::vector<Unsubscribe> takeAll(const void *owner)
    {
        std::vector<Unsubscribe> taken;
        std::lock_guard lock(m_mutex);
        const auto owned = m_owners.find(owner);
        if (owned == m_owners.end())
            return taken;
        for (OwnerEntry &e : owned->second)
            taken.push_back(std::move(e.unsubscribe));
        owned->second.clear();
        return taken;
    }

private:
    struct OwnerEntry
    {
        const Key *key = nullptr;
        Unsubscribe unsubscribe;
    };

    void rememberLocked(const Key &key)
    {
        if (std::find(m_keys.begin(), m_keys.end(), &key) == m_keys.end())
            m_keys.push_back(&key);
    }

    mutable std::mutex m_mutex;
    std::map<const void *, std::vector<OwnerEntry>> m_owners;
    std::vector<const Key *> m_keys;
};

} // namespace gantrel::utility
