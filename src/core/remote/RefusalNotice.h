#pragma once
// How refusals of the supporter's requests of one kind are told: a chat answer to the supporter
// and a console line for the technician, each at most once per PERIOD and saying how many were
// refused since the last one, so that a supporter who keeps sending refused frames floods
// neither the session socket nor the console. The console line is told once for each run of
// refusals: only rearm() (room made again) lets the next one through.
//
// Refusals that come within PERIOD of the last answer are held back and counted; the caller
// asks takeDue() for them once nextDue() has come (a timer), so that the last of a burst is told
// too.
//
// Not thread-safe: used on one thread, or under its owner's lock.
#include <chrono>
#include <cstddef>
#include <optional>

namespace gantrel::core::remote {

class RefusalNotice
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds PERIOD{1000};

    // What to tell now: `count` refused since the last answer; `console` when the technician
    // hears of it too.
    struct Told
    {
        std::size_t count = 0;
        bool console = false;
    };

    // `count` more refused at `now`: what to tell at once, or nothing when it is held back.
    std::optional<Told> refused(std::size_t count, Clock::time_point now);
    // The refusals held back, once their period is over; nothing before or when none are held.
    std::optional<Told> takeDue(Clock::time_point now);
    // When the held-back refusals are due; nothing when none are held.
    std::optional<Clock::time_point> nextDue() const;
    // Room again: the next refusal reaches the console too (not one held back from before).
    void rearm() { m_consoleArmed = true; }

private:
    Told tell(Clock::time_point now);

    std::size_t m_held = 0;
    std::optional<Clock::time_point> m_lastTold;
    bool m_heldConsole = false; // a refusal held back opened a run
    bool m_consoleArmed = true;
};

} // namespace gantrel::core::remote
