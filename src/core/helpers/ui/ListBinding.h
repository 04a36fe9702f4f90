#pragma once
// A computed list: its value is computed on demand, cached until invalidated, and every
// recomputation is reported to the listeners as a whole replacement.

#include "core/helpers/ui/ListChange.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace gantrel::core::helpers::ui {

template <typename T>
class ListBinding
{
public:
    using Listener = std::function<void(const ListChange<T>&)>;

    virtual ~ListBinding() = default;

    const std::vector<T>& get()
    {
        if (!m_value)
            m_value = computeValue();
        return *m_value;
    }

    // Marks the value stale; listeners receive the replacement of the old value by the new.
    void invalidate()
    {
        std::vector<T> old = m_value ? std::move(*m_value) : std::vector<T>();
        m_value.reset();
        if (m_listeners.empty())
            return;
        auto change = ListChange<T>::replacement(std::move(old), get());
        const auto listeners = m_listeners; // a listener may unregister itself
        for (const auto& [id, listener] : listeners)
            listener(change);
    }

    int addListener(Listener listener)
    {
        const int id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { m_listeners.erase(id); }

protected:
    virtual std::vector<T> computeValue() = 0;

private:
    std::optional<std::vector<T>> m_value;
    std::map<int, Listener> m_listeners;
    int m_nextId = 0;
};

} // namespace gantrel::core::helpers::ui
