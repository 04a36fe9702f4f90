#pragma once
// A module's live-value key carrying values of type T: its subscribers in registration order
// (each at most once) and the last value published while it had subscribers.
//
// The subscriber list is copy-on-write: a change builds a new list, a dispatch takes the
// current one as an immutable snapshot (a shared_ptr copy, no allocation), so subscribers are
// always called outside any lock. Keys are normally process-wide constants of a module's key
// table; a key must outlive every module it is used with.
#include "quorra/ModulePropertySubscriber.h"
#include "quorra/PropertyBase.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::quorra {

template <typename T>
class Property : public PropertyBase
{
public:
    using Subscriber = ModulePropertySubscriber<T>;
    using SubscriberPtr = std::shared_ptr<Subscriber>;
    using List = std::vector<SubscriberPtr>;

    explicit Property(std::optional<QorCANMessage::CANID> canId = std::nullopt)
        : PropertyBase(canId), m_subscribers(std::make_shared<const List>())
    {
    }

    // Appends the subscriber unless it is there; true when it was added.
    bool addSubscriber(const SubscriberPtr &subscriber)
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_subscribers->begin(), m_subscribers->end(), subscriber) != m_subscribers->end())
            return false;
        auto next = std::make_shared<List>(*m_subscribers);
        next->push_back(subscriber);
        m_subscribers = std::move(next);
        return true;
    }

    // Removes the subscriber; true when it was there.
    bool removeSubscriber(const Subscriber *subscriber)
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_subscribers->begin(), m_subscribers->end(),
                                     [&](const SubscriberPtr &s) { return s.get() == subscriber; });
        if (it == m_subscribers->end())
            return false;
        auto next = std::make_shared<List>(*m_subscribers);
        next->erase(next->begin() + (it - m_subscribers->begin()));
        m_subscribers = std::move(next);
        return true;
    }

    std::shared_ptr<const List> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_subscribers;
    }

    bool hasSubscribers() const override { return subscriberCount() > 0; }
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
        m_lastValue = value;
    }

private:
    mutable std::mutex m_mutex; // guards the list pointer and the last value, never a call
    std::shared_ptr<const List> m_subscribers;
    std::optional<T> m_lastValue;
};

} // namespace gantrel::quorra
