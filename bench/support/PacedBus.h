#pragma once
// A CAN bus shared by every end of a loopback bus in a benchmark: a frame waits until the bus is
// free, then holds it for its bits (47 + 8 x data bytes, inter-frame space included, no stuff
// bits) at the given bit rate; the writer's call returns when the frame's bits are over.
//
// The bus carries each frame to the other ends itself, on a thread of its own, once the frame's
// bits are over: handing a frame to a receiving end wakes that end's dispatcher, and on real
// hardware that is the receiver's business, not the writer's. The writer only queues the frame
// for the carrier when it takes the bus, inside the frame's own bus time.
//
// It also keeps, per end, how long the bus stood idle before that end's frames (from the end of
// the frame before to the moment the writer asked for the bus), apart for frames that follow a
// frame of another end (the end's turn-around: an answer, or the next step after one) and frames
// that follow one of its own (the writer's time between its frames): the total and the median,
// so a benchmark can say whose time the wall time above the floor went to and how much of it is
// a few long stalls (a thread that lost its processor). Nothing allocates per frame.
#include "WakeAfterIdle.h"

#include "connectivity/CANMessage.h"
#include "support/connectivity/LoopbackBus.h"
#include "support/connectivity/LoopbackCANif.h"
#include "utility/WorkerThread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include <sys/prctl.h>

namespace gantrel::bench {

inline double frameBits(std::size_t dataBytes)
{
    return 47.0 + 8.0 * static_cast<double>(dataBytes);
}

class PacedBus
{
public:
    // Idle time before one kind of frame of one end.
    struct Idle
    {
        std::uint64_t frames = 0;
        std::chrono::nanoseconds total{0};
        std::chrono::nanoseconds median{0}; // to the microsecond; 1 ms and more count as 1 ms
    };

    PacedBus(double bitsPerSecond, std::shared_ptr<test::LoopbackBus> bus)
        : m_nsPerBit(1e9 / bitsPerSecond)
        , m_bus(std::move(bus))
        , m_carrier("paced-bus", [this](std::stop_token stop) { carry(stop); })
    {
    }
    PacedBus(const PacedBus &) = delete;
    PacedBus &operator=(const PacedBus &) = delete;

    // The write filter of one end of the bus.
    test::LoopbackCANif::WriteFilter filterFor(const test::LoopbackCANif *end)
    {
        return [this, end](const connectivity::CANMessage &frame) {
            occupy(end, frame);
            // The bus hands the frame on itself (see above); the end must not.
            return test::LoopbackCANif::WriteOutcome::Drop;
        };
    }

    // The idle time so far before the frames of `end` that follow a frame of another end
    // (turnaround) or one of its own; nothing for an end that wrote nothing.
    Idle idleBefore(const test::LoopbackCANif *end, bool turnaround) const
    {
        std::lock_guard lock(m_mutex);
        for (const Slot &slot : m_idle) {
            if (slot.end != end || slot.turnaround != turnaround)
                continue;
            Idle out{slot.frames, slot.total, {}};
            std::uint64_t seen = 0;
            for (std::size_t us = 0; us < slot.histogram.size(); ++us) {
                seen += slot.histogram[us];
                if (2 * seen >= slot.frames) {
                    out.median = std::chrono::microseconds(us);
                    break;
                }
            }
            return out;
        }
        return Idle{};
    }

    // Starts a run: the first frame after it counts no idle time (the totals stay).
    void startRun()
    {
        std::lock_guard lock(m_mutex);
        m_free = {};
        m_last = nullptr;
    }

    // Counters of where the wall time above the floor went, per run of `runs`: the bus stood
    // idle between the tool's own frames (its writing), before the tool's frames that follow the
    // device's (its turn-around: the answer's way to the flasher and the next step) and before
    // the device's answers (the device's turn-around), each as a total and the median gap. The
    // typical figure is the floor plus every gap at its kind's median: the wall time less what
    // a few long stalls cost.
    // Beside them, the machine's share of the tool's turn-around: the tool end's receiving thread
    // sleeps from one answer to the next, and waking a thread that slept that long costs
    // `bare_wake_after_answer_gap_us` here (measured after the runs); without that wake-up per
    // answer the flash would take `without_receiver_wake_over_floor` times the floor.
    void addCounters(benchmark::State &state, double runs, const test::LoopbackCANif *tool,
                     const test::LoopbackCANif *device, double floorSeconds, double wallSeconds) const
    {
        double typical = floorSeconds;
        const auto add = [&](const char *name, const Idle &idle) {
            state.counters[std::string(name) + "_s"] =
                benchmark::Counter(std::chrono::duration<double>(idle.total).count() / runs);
            state.counters[std::string("median_") + name + "_us"] =
                benchmark::Counter(std::chrono::duration<double, std::micro>(idle.median).count());
            typical += static_cast<double>(idle.frames) / runs * std::chrono::duration<double>(idle.median).count();
        };
        add("idle_between_tool_frames", idleBefore(tool, false));
        add("idle_tool_turnaround", idleBefore(tool, true));
        add("idle_device_turnaround", idleBefore(device, true));
        const Idle deviceOwn = idleBefore(device, false);
        typical += static_cast<double>(deviceOwn.frames) / runs * std::chrono::duration<double>(deviceOwn.median).count();
        state.counters["typical_over_floor_percent"] = benchmark::Counter((typical / floorSeconds - 1.0) * 100.0);

        const double answers = static_cast<double>(idleBefore(tool, true).frames) / runs;
        if (answers > 0) {
            const double gapUs = wallSeconds / answers * 1e6;
            // About a second of samples, at least 30.
            const int samples = std::clamp(static_cast<int>(1e6 / gapUs), 30, 200);
            const double wakeUs = wakeAfterIdleUs(std::chrono::microseconds(static_cast<std::int64_t>(gapUs)), samples);
            state.counters["answer_gap_us"] = benchmark::Counter(gapUs);
            state.counters["bare_wake_after_answer_gap_us"] = benchmark::Counter(wakeUs);
            state.counters["without_receiver_wake_over_floor"] =
                benchmark::Counter((wallSeconds - answers * wakeUs * 1e-6) / floorSeconds);
        }
    }

private:
    static constexpr std::size_t kSlots = 8;
    static constexpr std::size_t kInFlight = 64;
    static constexpr std::chrono::microseconds kSpinLast{150};
    using Clock = std::chrono::steady_clock;

    struct Slot
    {
        const test::LoopbackCANif *end = nullptr;
        bool turnaround = false;
        std::uint64_t frames = 0;
        std::chrono::nanoseconds total{0};
        std::array<std::uint32_t, 1001> histogram{}; // per microsecond of idle time
    };
    struct InFlight
    {
        Clock::time_point until;
        const test::LoopbackCANif *sender = nullptr;
        connectivity::CANMessage frame;
    };

    // Sleeps through a wait longer than kSpinLast but for its last kSpinLast and spins through
    // that, so frames end to the microsecond without a processor spinning through every long
    // frame (on a loaded machine a thread that spins all along soon loses its processor).
    static void waitUntil(Clock::time_point until)
    {
        thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
        (void)precise;
        if (until - Clock::now() > kSpinLast)
            std::this_thread::sleep_until(until - kSpinLast);
        while (Clock::now() < until) {
        }
    }

    void occupy(const test::LoopbackCANif *sender, const connectivity::CANMessage &frame)
    {
        Clock::time_point until;
        bool wake = false;
        {
            std::unique_lock lock(m_mutex);
            // Only frames the carrier has not taken yet wait here; a writer holds at most one.
            m_space.wait(lock, [this] { return m_count < kInFlight; });
            const auto now = Clock::now();
            std::chrono::nanoseconds idle{0};
            if (m_free < now) {
                idle = now - m_free;
                m_free = now;
            }
            if (m_last)
                count(sender, m_last != sender, idle);
            m_last = sender;
            m_free += std::chrono::nanoseconds(static_cast<std::int64_t>(frameBits(frame.getLength()) * m_nsPerBit));
            until = m_free;
            InFlight &slot = m_inFlight[(m_first + m_count) % kInFlight];
            slot.until = until;
            slot.sender = sender;
            slot.frame = frame;
            ++m_count;
            wake = m_carrierSleeps;
        }
        if (wake)
            m_carrierWake.notify_one();
        waitUntil(until);
    }

    void carry(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_carrierSleeps = true;
            const bool work = m_carrierWake.wait(lock, stop, [this] { return m_count > 0; });
            m_carrierSleeps = false;
            if (!work)
                return;
            const InFlight frame = m_inFlight[m_first];
            m_first = (m_first + 1) % kInFlight;
            --m_count;
            lock.unlock();
            m_space.notify_one();
            waitUntil(frame.until);
            m_bus->transmit(frame.sender, frame.frame);
            lock.lock();
        }
    }

    // Called with m_mutex held.
    void count(const test::LoopbackCANif *end, bool turnaround, std::chrono::nanoseconds idle)
    {
        for (Slot &slot : m_idle) {
            if ((slot.end == end && slot.turnaround == turnaround) || slot.end == nullptr) {
                slot.end = end;
                slot.turnaround = turnaround;
                ++slot.frames;
                slot.total += idle;
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(idle).count();
                ++slot.histogram[static_cast<std::size_t>(std::min<std::int64_t>(us, 1000))];
                return;
            }
        }
    }

    const double m_nsPerBit;
    const std::shared_ptr<test::LoopbackBus> m_bus;
    mutable std::mutex m_mutex;
    Clock::time_point m_free{};
    const test::LoopbackCANif *m_last = nullptr; // the writer of the frame before
    std::array<Slot, kSlots> m_idle{};
    std::array<InFlight, kInFlight> m_inFlight{};
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    bool m_carrierSleeps = false;
    std::condition_variable_any m_carrierWake;
    std::condition_variable m_space;
    utility::WorkerThread m_carrier; // last: it starts once everything it uses is there
};

} // namespace gantrel::bench
