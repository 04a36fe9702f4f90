#pragma once
// The challenge state of the authenticated frames: the challenge in force, the one before it
// and the last accepted one, aged when they are read (1050 ms / 2100 ms windows). One state
// serves the whole process; tests make their own with an injected clock.
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

namespace gantrel::quorra {

class Challenge
{
public:
    using Clock = std::function<std::int64_t()>; // wall-clock ms since the epoch

    struct Timings
    {
        std::int64_t currentValidMs = 1050;  // up to this age nothing changes
        std::int64_t previousValidMs = 2100; // beyond this age both are gone
    };

    struct Values
    {
        std::uint64_t current = 0;
        std::uint64_t previous = 0;
        std::uint64_t latest = 0;
        friend bool operator==(const Values &, const Values &) = default;
    };

    explicit Challenge(Clock clock = {});
    Challenge(Clock clock, Timings timings);

    // The process-wide state used by QorCANMessage.
    static Challenge &global();

    // Ages the state and returns (current, previous, latest).
    Values get();
    // Takes a deciphered challenge frame (8 bytes: value, then CRC-32 of the value, both
    // little-endian) received at `time`; false leaves the state unchanged.
    bool set(std::span<const std::uint8_t> data, std::int64_t time);

    // Tests only: replaces the clock (empty = wall clock) and clears the state.
    void resetForTesting(Clock clock = {});

private:
    std::int64_t now() const;

    std::mutex m_mutex;
    Clock m_clock;
    Timings m_timings;
    std::uint64_t m_current = 0;
    std::uint64_t m_previous = 0;
    std::uint64_t m_latest = 0;
    std::int64_t m_challengeTime = 0;
};

} // namespace gantrel::quorra
