#pragma once
// The record layouts of the display's event log: the firmware version from which each applies,
// and per layout the ordered signals logged with each event's flag (slot 1 first). The tables
// are built once, before the first lookup, and never change; lookups need no lock.
#include "quorra/eventlog/Signal.h"

#include <QString>

#include <cstdint>
#include <span>

namespace gantrel::quorra {
class Event;
}

namespace gantrel::quorra::eventlog {

// Declaration order takes part in the version choice.
enum class LogVersion { V1, V2 };

class LogVersions
{
public:
    LogVersions() = delete;

    static constexpr std::int64_t V1_START = 0x02040100; // 2.4-RC1
    static constexpr std::int64_t V2_START = 0x02060100; // 2.6-RC1

    static std::int64_t loggerStartVersion(LogVersion version);
    // The last version whose start is at most the value; V1 when none is. Never fails.
    static LogVersion getLogVersion(std::int64_t version);
    // The signals logged with the event's flag in that layout, slot 1 first; empty for an event
    // without a flag or a flag without a row. The list is the table's own.
    static std::span<const Signal *const> getSignalsForEvent(LogVersion version, const Event &event);
    // Whether records of the layout carry a check value.
    static bool hasCheckValue(LogVersion version) { return version >= LogVersion::V2; }
    // The constant's name.
    static QString toString(LogVersion version);
};

} // namespace gantrel::quorra::eventlog
