#pragma once
// The door between one subscription and its deliveries: a delivery passes only while the gate
// is open, and close() returns only once no delivery on another thread is still inside, so a
// removed subscriber is never called again after its removal returns. Closing from inside one's
// own delivery (a subscriber that unsubscribes itself) does not wait for that delivery.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace gantrel::utility {

class SubscriptionGate
{
public:
    // True when the caller may deliver; it must call leave() afterwards.
    bool enter()
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return false;
        ++m_inside;
        insideHere().push_back(this);
        return true;
    }

    void leave()
    {
        {
            std::lock_guard lock(m_mutex);
            --m_inside;
            auto &here = insideHere();
            here.erase(std::find(here.begin(), here.end(), this));
        }
        m_left.notify_all();
    }

    // Shuts the gate and waits for the deliveries on other threads to leave. Deliveries whose
    // own thread is closing the gate at the same time are not waited for, so two deliveries
    // that each remove the subscriber cannot wait on each other.
    void close()
    {
        std::unique_lock lock(m_mutex);
        m_open = false;
        const long own = static_cast<long>(std::count(insideHere().begin(), insideHere().end(), this));
        m_closingInside += own;
        m_left.wait(lock, [&] { return m_inside <= m_closingInside; });
        m_closingInside -= own;
        lock.unlock();
        m_left.notify_all();
    }

    // Holds one delivery inside the gate for its scope (after a successful enter()).
    class Inside
    {
    public:
        explicit Inside(SubscriptionGate &gate) : m_gate(gate) {}
        ~Inside() { m_gate.leave(); }
        Inside(const Inside &) = delete;
        Inside &operator=(const Inside &) = delete;

    private:
        SubscriptionGate &m_gate;
    };

    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    // The gates the current thread is delivering through (nested deliveries push more).
    static std::vector<const SubscriptionGate *> &insideHere()
    {
        thread_local std::vector<const SubscriptionGate *> gates;
        return gates;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_left;
    bool m_open = true;
    long m_inside = 0;        // deliveries inside the gate
    long m_closingInside = 0; // of those, the ones whose thread is in close()
};

} // namespace gantrel::utility
