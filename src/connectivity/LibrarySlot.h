#pragma once

#include <memory>
#include <mutex>

namespace gantrel::connectivity {

// The process-wide place of one library binding: read, replaced (tests) and made on first use
// under one lock, so two threads never load the library twice.
template <typename Binding>
class LibrarySlot
{
public:
    std::shared_ptr<Binding> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_binding;
    }

    void set(std::shared_ptr<Binding> binding)
    {
        std::lock_guard lock(m_mutex);
        m_binding = std::move(binding);
    }

    // The binding, made by make() while there is none. make may throw (the slot stays empty)
    // or return nullptr.
    template <typename Make>
    std::shared_ptr<Binding> getOrMake(Make make)
    {
        std::lock_guard lock(m_mutex);
        if (!m_binding)
            m_binding = make();
        return m_binding;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Binding> m_binding;
};

} // namespace gantrel::connectivity
