#pragma once
// The module's subscriber bookkeeping: the subscriptions each owner made with
// registerSubscriber (one per owner and key, so that the owner can drop them later) and every
// key ever registered on the module (each once, never shrinking). It holds how to undo each
// subscription, not the subscribers themselves; undoing runs outside its lock.
#include "quorra/PropertyBase.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace gantrel::quorra {

class SubscriberRegistry
{
public:
    using Unsubscribe = std::function<void()>;

    // Adds the key unless it is there.
    void rememberKey(const PropertyBase &key);
    // The registered keys in registration order.
    std::vector<const PropertyBase *> keys() const;

    // Makes the owner known (with no entries when it had none).
    void touch(const void *owner);
    // Remembers the key and stores the owner's entry for it, running attach under the registry's lock so that a
    // concurrent removal for the owner sees the entry and its subscription together. Returns how
    // to undo the owner's earlier entry for the key (empty when it had none).
    Unsubscribe replace(const void *owner, const PropertyBase &key, Unsubscribe unsubscribe,
                        const std::function<void()> &attach);
    // Takes the owner's entry for the key out (empty when there is none).
    Unsubscribe take(const void *owner, const PropertyBase &key);
    // Takes every entry of the owner out; the owner stays known.
    std::vector<Unsubscribe> takeAll(const void *owner);

private:
    struct OwnerEntry
    {
        const PropertyBase *key = nullptr;
        Unsubscribe unsubscribe;
    };

    mutable std::mutex m_mutex;
    std::map<const void *, std::vector<OwnerEntry>> m_owners;
    std::vector<const PropertyBase *> m_keys;
};

} // namespace gantrel::quorra
