#include "connectivity/CANMessageDispatcher.h"

#include <algorithm>
#include <array>
#include <thread>

namespace gantrel::connectivity {

namespace {

thread_local bool t_dispatcherThread = false;

} // namespace

CANMessageDispatcher::CANMessageDispatcher(int threads, Delivery delivery, std::size_t initialCapacity)
    : m_threadCount(std::max(threads, 1))
    , m_delivery(std::move(delivery))
    , m_ring(initialCapacity)
    , m_heldFrom(static_cast<std::size_t>(m_threadCount), kNothingHeld)
{
}

CANMessageDispatcher::~CANMessageDispatcher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_workers.clear(); // joins
}

int CANMessageDispatcher::defaultThreadCount() noexcept
{
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 2u));
}

bool CANMessageDispatcher::onDispatcherThread() noexcept
{
    return t_dispatcherThread;
}

std::size_t CANMessageDispatcher::capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_ring.capacity();
}

void CANMessageDispatcher::startThreads()
{
    // Called under m_mutex, once.
    m_started = true;
    m_workers.reserve(static_cast<std::size_t>(m_threadCount));
    for (int i = 0; i < m_threadCount; ++i)
        m_workers.emplace_back(kThreadName, [this, i] { workerLoop(i); });
}

void CANMessageDispatcher::submit(const CANMessage& message, bool sent)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            startThreads();
        // Only the first frame of a batch wakes a thread, and only when none is watching; the
        // woken thread passes the wake on. A burst that outruns the listeners grows the ring.
        wake = m_ring.empty() && m_sleeping > 0 && !m_watching;
        Task& slot = m_ring.pushSlot();
        slot.message = message;
        slot.sent = sent;
        ++m_submitted;
        m_queued.store(m_ring.size(), std::memory_order_relaxed);
    }
    if (wake)
        m_wake.notify_one();
}

void CANMessageDispatcher::workerLoop(int index)
{
    t_dispatcherThread = true;
    std::array<Task, kBatch> batch;
    std::unique_lock lock(m_mutex);
    while (true) {
        bool watched = false;
        while (m_ring.empty() && !m_stopping) {
            if (!watched && !m_watching) {
                m_watching = watched = true;
                lock.unlock();
                watchForWork();
                lock.lock();
                m_watching = false;
                continue;
            }
            ++m_sleeping;
            m_wake.wait(lock);
            --m_sleeping;
        }
        if (m_stopping)
            return;
        // One thread keeps the order by taking frames in turn; several share what is queued.
        const std::size_t share = (m_ring.size() + static_cast<std::size_t>(m_threadCount) - 1)
                                  / static_cast<std::size_t>(m_threadCount);
        const std::size_t n = std::min(kBatch, share);
        for (std::size_t i = 0; i < n; ++i) {
            batch[i] = m_ring.front();
            m_ring.pop();
        }
        m_queued.store(m_ring.size(), std::memory_order_relaxed);
        m_running += static_cast<int>(n);
        m_heldFrom[static_cast<std::size_t>(index)] = m_taken;
        m_taken += n;
        const bool passOn = !m_ring.empty() && m_sleeping > 0;
        lock.unlock();
        if (passOn)
            m_wake.notify_one();
        for (std::size_t i = 0; i < n; ++i)
            m_delivery(batch[i].message, batch[i].sent, index);
        lock.lock();
        m_running -= static_cast<int>(n);
        m_heldFrom[static_cast<std::size_t>(index)] = kNothingHeld;
        if (m_earlierFrameWaiters > 0)
            m_batchDone.notify_all();
        if (m_ring.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

bool CANMessageDispatcher::watchForWork() const noexcept
{
    const auto until = std::chrono::steady_clock::now() + kWatch;
    while (true) {
        for (int i = 0; i < 64; ++i) {
            if (m_queued.load(std::memory_order_relaxed) > 0)
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

bool CANMessageDispatcher::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_ring.empty() && m_running == 0; });
}

bool CANMessageDispatcher::waitForEarlierFrames(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submitted;
    const auto delivered = [&] {
        return m_taken >= target
               && std::all_of(m_heldFrom.begin(), m_heldFrom.end(), [&](std::uint64_t from) { return from >= target; });
    };
    if (t_dispatcherThread)
        return delivered();
    ++m_earlierFrameWaiters;
    const bool done = m_batchDone.wait_for(lock, timeout, [&] { return delivered() || m_stopping; });
    --m_earlierFrameWaiters;
    return done && delivered();
}

} // namespace gantrel::connectivity
