#pragma once
// One module's subscribers under one of its keys, in registration order (each at most once), and
// the last value the module published under the key while it had subscribers. Keys are
// process-wide; what is published under them belongs to the module, so every module keeps its
// own slot per key (utility::ModuleProperties). Shared by the device families: Subscriber is
// the family's subscriber interface for values of type T.
//
// The subscriber list is copy-on-write: a change builds a new list, a dispatch takes the
// current one as an immutable snapshot (a shared_ptr copy, no allocation), so subscribers are
// always called outside any lock. Each entry has its own SubscriptionGate: a dispatch calls a
// subscriber only through it, and removeSubscriber and close shut it, so a removed subscriber
// is never called again once the removal returns, even from a snapshot taken before.
#include "utility/PropertySlotBase.h"
#include "utility/SubscriptionGate.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace gantrel::utility {

template <typename T, typename SubscriberT>
class PropertySlot : public PropertySlotBase
{
public:
    using Subscriber = SubscriberT;
    using SubscriberPtr = std::shared_ptr<Subscriber>;
    struct Entry
    {
        SubscriberPtr subscriber;
        std::shared_ptr<SubscriptionGate> gate;
    };
    using List = std::vector<Entry>;

    PropertySlot() : m_subscribers(std::make_shared<const List>()) {}

    // Appends the subscriber unless it is there or the slot is closed, with the given gate or a
    // new one; its gate when it was added, else nullptr.
    std::shared_ptr<SubscriptionGate> addSubscriber(const SubscriberPtr &subscriber,
                                                    std::shared_ptr<SubscriptionGate> gate = nullptr)
    {
        if (!gate)
            gate = std::make_shared<SubscriptionGate>();
        std::lock_guard lock(m_mutex);
        if (m_closed || std::any_of(m_subscribers->begin(), m_subscribers->end(), [&](const Entry &e) {
                return e.subscriber == subscriber;
            }))
            return nullptr;
        auto next = std::make_shared<List>(*m_subscribers);
        next->push_back({subscriber, gate});
        m_subscribers = std::move(next);
        return gate;
    }

    // Removes the subscriber and waits for a delivery to it still running on another thread;
    // true when it was there. Never call it while holding a lock the subscriber takes.
    bool removeSubscriber(const Subscriber *subscriber)
    {
        std::shared_ptr<SubscriptionGate> gate;
        {
            std::lock_guard lock(m_mutex);
            const auto it = std::find_if(m_subscribers->begin(), m_subscribers->end(),
                                         [&](const Entry &e) { return e.subscriber.get() == subscriber; });
            if (it == m_subscribers->end())
                return false;
            gate = it->gate;
            auto next = std::make_shared<List>(*m_subscribers);
            next->erase(next->begin() + (it - m_subscribers->begin()));
            m_subscribers = std::move(next);
            m_closing.push_back(gate);
        }
        // Until its gate is shut, the removed entry is still waited for by close(): a shut-down
        // racing this removal returns only after a delivery still inside has left.
        gate->close();
        {
            std::lock_guard lock(m_mutex);
            m_closing.erase(std::find(m_closing.begin(), m_closing.end(), gate));
        }
        return true;
    }

    void close() override
    {
        std::shared_ptr<const List> dropped;
        std::vector<std::shared_ptr<SubscriptionGate>> closing;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_lastValue.reset();
            dropped = std::exchange(m_subscribers, std::make_shared<const List>());
            closing = m_closing;
        }
        for (const Entry &e : *dropped)
            e.gate->close();
        for (const auto &gate : closing)
            gate->close();
    }

    std::shared_ptr<const List> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_subscribers;
    }

    std::size_t subscriberCount() const override
    {
        std::lock_guard lock(m_mutex);
        return m_subscribers->size();
    }

    std::optional<T> getLastValue() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastValue;
    }
    void setLastValue(const T &value)
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed)
            m_lastValue = value;
    }

private:
    mutable std::mutex m_mutex; // guards the list pointer, the last value and the flag, never a call
    std::shared_ptr<const List> m_subscribers;
    std::optional<T> m_lastValue;
    bool m_closed = false;
    std::vector<std::shared_ptr<SubscriptionGate>> m_closing; // removed, their gates still shutting
};

} // namespace gantrel::utility
