#pragma once
// Everything a module publishes under one key, in order; filled from the module's dispatcher
// threads and read by the test thread.
#include <cstddef>
#include <mutex>
#include <vector>

namespace gantrel::test::quorra {

template <typename T>
class Published
{
public:
    void add(const T &value)
    {
        std::lock_guard lock(m_mutex);
        m_values.push_back(value);
    }
    std::vector<T> values() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }
    std::size_t size() const { return values().size(); }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_values.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_values;
};

} // namespace gantrel::test::quorra
