#pragma once
// The dispatcher pool of one CAN interface: a fixed number of threads named
// "CAN-message-dispatcher", started on the first frame, that run one delivery per submitted
// frame from one first-in-first-out queue. With one thread frames are delivered strictly in
// submission order; with two, two frames can be delivered at once and out of order.
//
// The queue is a pre-allocated ring of frames that only grows (doubling) when a burst
// overfills it, so submitting a frame does not allocate in steady state. Threads are woken
// per batch: a thread that runs out of work first watches the queue for a few microseconds (one
// thread at a time), so the frames of a burst need no wake-up at all; a submit wakes a sleeping
// thread only when the queue was empty and no thread watches it, and a thread that leaves work
// behind wakes the next sleeper.
#include "connectivity/CANMessage.h"
#include "connectivity/GrowableRing.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {

class CANMessageDispatcher
{
public:
    static constexpr const char* kThreadName = "CAN-message-dispatcher";
    static constexpr std::size_t kInitialCapacity = 1024;
    // Frames a thread takes from the queue at once at most (one lock for all of them); with
    // several threads each takes its share of what is queued, so none holds frames back.
    static constexpr std::size_t kBatch = 16;
    // How long a thread that ran out of work watches the queue before it sleeps.
    static constexpr std::chrono::microseconds kWatch{5};

    // Called on a pool thread for each frame, with the thread's index in the pool; must not throw.
    using Delivery = std::function<void(const CANMessage& message, bool sent, int worker)>;

    CANMessageDispatcher(int threads, Delivery delivery, std::size_t initialCapacity = kInitialCapacity);
    // Stops and joins the threads; frames still queued are dropped undelivered.
    ~CANMessageDispatcher();
    CANMessageDispatcher(const CANMessageDispatcher&) = delete;
    CANMessageDispatcher& operator=(const CANMessageDispatcher&) = delete;

    void submit(const CANMessage& message, bool sent);

    // Waits until the queue is empty and no delivery runs; false on time-out. For tests.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    // Waits until every frame submitted before the call has been delivered; frames submitted
    // later are not waited for, so a busy bus does not hold it up. False on time-out, and at
    // once on a dispatcher thread (its own batch could never finish).
    bool waitForEarlierFrames(std::chrono::milliseconds timeout);

    int threadCount() const noexcept { return m_threadCount; }
    std::size_t capacity() const;

    static int defaultThreadCount() noexcept;
    // Whether the calling thread is a dispatcher thread of any interface.
    static bool onDispatcherThread() noexcept;

private:
    struct Task
    {
        CANMessage message;
        bool sent = false;
    };

    void startThreads();
    void workerLoop(int index);
    // Watches the queue without the lock for up to kWatch; true when a frame arrived.
    bool watchForWork() const noexcept;

    const int m_threadCount;
    const Delivery m_delivery;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    GrowableRing<Task> m_ring;
    int m_running = 0; // tasks taken and not yet delivered
    // Frames are numbered in submission order: m_submitted numbers were given, m_taken left the
    // queue; each thread's batch starts at m_heldFrom[thread] (kNothingHeld when it holds none).
    static constexpr std::uint64_t kNothingHeld = ~std::uint64_t{0};
    std::uint64_t m_submitted = 0;
    std::uint64_t m_taken = 0;
    std::vector<std::uint64_t> m_heldFrom;
    int m_earlierFrameWaiters = 0;
    std::condition_variable m_batchDone;
    int m_sleeping = 0;                   // threads waiting for work
    bool m_watching = false;              // a thread watches the queue (see kWatch)
    std::atomic<std::size_t> m_queued{0}; // m_ring.size(), for the watching thread
    bool m_started = false;
    bool m_stopping = false;

    std::vector<utility::WorkerThread> m_workers;
};

} // namespace gantrel::connectivity
