#pragma once
// A first-in-first-out queue in a pre-allocated ring of slots that only grows (doubling, in
// order) when a push finds it full, so steady traffic never allocates. Not synchronised: its
// owner guards it.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace gantrel::connectivity {

template <typename T>
class GrowableRing
{
public:
    explicit GrowableRing(std::size_t capacity) : m_slots(std::max<std::size_t>(capacity, 1)) {}

    // The slot at the back, to be filled by the caller (the queue grows first when full).
    T& pushSlot()
    {
        if (m_count == m_slots.size())
            grow();
        T& slot = m_slots[(m_head + m_count) % m_slots.size()];
        ++m_count;
        return slot;
    }
    void push(const T& value) { pushSlot() = value; }

    // The oldest element; only when not empty.
    const T& front() const { return m_slots[m_head]; }
    void pop()
    {
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
    }

    bool empty() const noexcept { return m_count == 0; }
    std::size_t size() const noexcept { return m_count; }
    std::size_t capacity() const noexcept { return m_slots.size(); }

private:
    void grow()
    {
        std::vector<T> bigger(m_slots.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots.swap(bigger);
        m_head = 0;
    }

    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

} // namespace gantrel::connectivity
