#include "connectivity/CANMessageDispatcher.h"

#include <algorithm>
#include <thread>

namespace gantrel::connectivity {

namespace {

// Which pool (if any) the current thread works for, and its index there.
thread_local const CANMessageDispatcher* t_pool = nullptr;
thread_local int t_index = -1;

} // namespace

CANMessageDispatcher::CANMessageDispatcher(int threads, Delivery delivery, std::size_t initialCapacity)
    : m_threadCount(std::max(threads, 1))
    , m_delivery(std::move(delivery))
    , m_ring(std::max<std::size_t>(initialCapacity, 1))
    , m_busy(std::make_unique<std::mutex[]>(static_cast<std::size_t>(m_threadCount)))
{
}

CANMessageDispatcher::~CANMessageDispatcher()
{
    for (auto& worker : m_workers)
        worker.requestStop();
    m_wake.notify_all();
    m_workers.clear(); // joins
}

int CANMessageDispatcher::defaultThreadCount() noexcept
{
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 2u));
}

std::size_t CANMessageDispatcher::capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_ring.size();
}

void CANMessageDispatcher::startThreads()
{
    // Called under m_mutex, once.
    m_started = true;
    m_workers.reserve(static_cast<std::size_t>(m_threadCount));
    for (int i = 0; i < m_threadCount; ++i)
        m_workers.emplace_back(kThreadName, [this, i](std::stop_token token) { workerLoop(i, token); });
}

void CANMessageDispatcher::submit(const CANMessage& message, bool sent)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            startThreads();
        if (m_count == m_ring.size()) {
            // A burst outran the listeners: grow once, keeping the queue order.
            std::vector<Task> bigger(m_ring.size() * 2);
            for (std::size_t i = 0; i < m_count; ++i)
                bigger[i] = m_ring[(m_head + i) % m_ring.size()];
            m_ring.swap(bigger);
            m_head = 0;
        }
        Task& slot = m_ring[(m_head + m_count) % m_ring.size()];
        slot.message = message;
        slot.sent = sent;
        ++m_count;
    }
    m_wake.notify_one();
}

void CANMessageDispatcher::workerLoop(int index, std::stop_token token)
{
    t_pool = this;
    t_index = index;
    std::mutex& busy = m_busy[static_cast<std::size_t>(index)];
    Task task;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, token, [this] { return m_count > 0; }))
                return; // asked to stop
            task = m_ring[m_head];
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
            ++m_running;
        }
        {
            std::lock_guard delivering(busy);
            m_delivery(task.message, task.sent);
        }
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            if (m_count == 0 && m_running == 0)
                m_idle.notify_all();
        }
    }
}

void CANMessageDispatcher::waitForDeliveriesInFlight()
{
    // From inside a delivery of this pool the wait is skipped: two deliveries that each wait
    // for the other would never end.
    if (t_pool == this)
        return;
    for (int i = 0; i < m_threadCount; ++i)
        std::lock_guard wait(m_busy[static_cast<std::size_t>(i)]);
}

bool CANMessageDispatcher::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_count == 0 && m_running == 0; });
}

} // namespace gantrel::connectivity
