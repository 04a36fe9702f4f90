#include "quorra/SubscriberRegistry.h"

#include <algorithm>

namespace gantrel::quorra {

void SubscriberRegistry::rememberKey(const PropertyBase &key)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_keys.begin(), m_keys.end(), &key) == m_keys.end())
        m_keys.push_back(&key);
}

std::vector<const PropertyBase *> SubscriberRegistry::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}

void SubscriberRegistry::touch(const void *owner)
{
    std::lock_guard lock(m_mutex);
    m_owners[owner];
}

SubscriberRegistry::Unsubscribe SubscriberRegistry::replace(const void *owner, const PropertyBase &key,
                                                            Unsubscribe unsubscribe,
                                                            const std::function<void()> &attach)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_keys.begin(), m_keys.end(), &key) == m_keys.end())
        m_keys.push_back(&key);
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

SubscriberRegistry::Unsubscribe SubscriberRegistry::take(const void *owner, const PropertyBase &key)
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

std::vector<SubscriberRegistry::Unsubscribe> SubscriberRegistry::takeAll(const void *owner)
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

} // namespace gantrel::quorra
