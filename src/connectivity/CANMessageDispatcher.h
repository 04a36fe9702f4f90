#pragma once
// The dispatcher pool of one CAN interface: a fixed number of threads named
// "CAN-message-dispatcher", started on the first frame, that run one delivery per submitted
// frame from one first-in-first-out queue. With one thread frames are delivered strictly in
// submission order; with two, two frames can be delivered at once and out of order.
//
// The queue is a pre-allocated ring of frames that only grows (doubling) when a burst
// overfills it, so submitting a frame does not allocate in steady state.
#include "connectivity/CANMessage.h"
#include "utility/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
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

    // Called on a pool thread for each frame; must not throw.
    using Delivery = std::function<void(const CANMessage& message, bool sent)>;

    CANMessageDispatcher(int threads, Delivery delivery, std::size_t initialCapacity = kInitialCapacity);
    // Stops and joins the threads; frames still queued are dropped.
    ~CANMessageDispatcher();
    CANMessageDispatcher(const CANMessageDispatcher&) = delete;
    CANMessageDispatcher& operator=(const CANMessageDispatcher&) = delete;

    void submit(const CANMessage& message, bool sent);

    // Returns once every delivery that is running at the time of the call has finished. On a
    // thread of this pool it returns at once (waiting there could deadlock two deliveries).
    void waitForDeliveriesInFlight();

    // Waits until the queue is empty and no delivery runs; false on time-out. For tests.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

    int threadCount() const noexcept { return m_threadCount; }
    std::size_t capacity() const;

    static int defaultThreadCount() noexcept;

private:
    struct Task
    {
        CANMessage message;
        bool sent = false;
    };

    void startThreads();
    void workerLoop(int index, std::stop_token token);

    const int m_threadCount;
    const Delivery m_delivery;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::vector<Task> m_ring;
    std::size_t m_head = 0;  // next task to take
    std::size_t m_count = 0; // tasks queued
    int m_running = 0;       // deliveries under way
    bool m_started = false;

    // Held by a worker during each delivery, so that waitForDeliveriesInFlight can wait for it.
    std::unique_ptr<std::mutex[]> m_busy;
    std::vector<utility::WorkerThread> m_workers;
};

} // namespace gantrel::connectivity
