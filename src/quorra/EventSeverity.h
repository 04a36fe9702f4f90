#pragma once
// How grave a module's error flag is; NA marks a bit that carries no fault.
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::quorra {

// Declaration order is the ordinal.
enum class EventSeverity { INFO, WARNING, ERROR, CRITICAL, NA };

inline constexpr std::array<std::string_view, 5> EventSeverityNames{"INFO", "WARNING", "ERROR", "CRITICAL", "NA"};

// The constant's name.
inline QString toString(EventSeverity severity)
{
    const std::string_view n = EventSeverityNames[static_cast<std::size_t>(severity)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra
