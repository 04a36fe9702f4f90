#pragma once
// The event of a Quorra event-log record, read from its code text: the 32-bit event code as
// upper-case hexadecimal, right-aligned in six characters and padded with blanks ("%6X").
// Characters 1-2 are the module type code (decimal), 3 the device role number (hex digit), 4-5
// the event number (decimal); character 0 and any beyond 5 are not read. The event carries the
// severity the mapper gives its role and number, and the flag of the role's table whose id is
// the number (ComponentOnline for number 0). Immutable; usable from any thread.
#include "quorra/DeviceRole.h"
#include "quorra/EventFlag.h"
#include "quorra/EventSeverity.h"
#include "quorra/ModuleType.h"
#include "quorra/eventlog/FlagKey.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::quorra {

class Event
{
public:
    // Throws NumberFormatError, quoting the field, when the event number (4-5), the role (3)
    // or the module type (1-2) cannot be read, in that order; a text shorter than six
    // characters cannot be read either.
    explicit Event(const QString &code);
    // The same for the code's "%6X" text; does not allocate.
    explicit Event(std::uint32_t code);

    QString getCode() const;
    std::int32_t getEventOrdinal() const { return m_eventOrdinal; }
    DeviceRole getDeviceRole() const { return m_deviceRole; }
    ModuleType getDeviceType() const { return m_deviceType; }
    EventSeverity getEventSeverity() const { return m_eventSeverity; }
    // The flag, or nullptr when the role has no flag table or the number lies outside it.
    const EventFlag *getEventFlag() const;
    // The flag as table and number, for lookups keyed by flag.
    std::optional<eventlog::FlagKey> getFlagKey() const { return m_flag; }
    // The flag's constant name; empty without a flag.
    QString getEventFlagName() const;

private:
    void decode(const char *text, std::size_t length);

    std::array<char, 12> m_text{}; // the code text when it came from a number
    std::uint8_t m_textLength = 0;
    QString m_code; // the code text when it came as text
    std::int32_t m_eventOrdinal = 0;
    DeviceRole m_deviceRole = DeviceRole::NA;
    ModuleType m_deviceType = ModuleType::NA;
    EventSeverity m_eventSeverity = EventSeverity::NA;
    std::optional<eventlog::FlagKey> m_flag;
};

} // namespace gantrel::quorra
