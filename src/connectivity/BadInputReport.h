#pragma once
// The console lines of one adapter's malformed input (bad lines, frames failing their check):
// the first bad item after a quiet period is printed at once as its own line; the ones that
// follow within the period are only counted, and the count goes out as one line once the period
// has passed (at the next bad item or the next tick(), or at flush()). A device sending garbage
// thus costs one console line per period, not one per item.
//
// note() and tick() run on the receive path and allocate nothing: the first counted item is
// kept in fixed storage, cut to kSampleBytes. Any thread; one mutex inside.
#include "connectivity/ConsoleLine.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace gantrel::connectivity {

class BadInputReport
{
public:
    using Clock = std::chrono::steady_clock;
    // How an item's bytes are written in its line.
    enum class Form : std::uint8_t { Text, Hex };
    static constexpr std::size_t kSampleBytes = 80;

    // `source` starts the count lines ("USBTin", "UART2CAN"); `unit` names an item in them
    // ("line", "frame"). Both must outlive the report (string literals).
    BadInputReport(const char* source, const char* unit, ConsoleLine::Kind kind, Form form,
                   std::chrono::milliseconds period = std::chrono::seconds(1));

    // One bad item: `what` (a literal) + its bytes is the line it is printed as on its own.
    void note(const char* what, std::span<const std::uint8_t> item, Clock::time_point now = Clock::now());
    // Prints the count once the period since the last line has passed.
    void tick(Clock::time_point now = Clock::now());
    // Prints the count now (the adapter stops receiving).
    void flush();

    // Items counted and not yet reported.
    std::size_t pending() const;

private:
    void printCountLocked();

    const char* const m_source;
    const char* const m_unit;
    const ConsoleLine::Kind m_kind;
    const Form m_form;
    const std::chrono::milliseconds m_period;

    mutable std::mutex m_mutex;
    bool m_printed = false; // a line went out at m_lastLine
    Clock::time_point m_lastLine;
    std::size_t m_pending = 0;
    const char* m_firstWhat = "";
    std::array<std::uint8_t, kSampleBytes> m_first{};
    std::size_t m_firstSize = 0; // the item's whole size; at most kSampleBytes of it are kept
};

} // namespace gantrel::connectivity
