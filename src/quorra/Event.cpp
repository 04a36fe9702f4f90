#include "quorra/Event.h"

#include "quorra/EventSeverityMapper.h"
#include "quorra/QuorraError.h"
#include "quorra/eventlog/EventFlagLookup.h"

#include <string>

namespace gantrel::quorra {

namespace {

using eventlog::FlagKey;
using eventlog::FlagTable;

// Positions 0-5 of the code text; missing positions read as a blank.
struct CodeText
{
    const char *text;
    std::size_t length;

    char at(std::size_t i) const { return i < length ? text[i] : ' '; }
};

[[noreturn]] void unreadable(const CodeText &t, std::size_t from, std::size_t count)
{
    std::string field;
    for (std::size_t i = from; i < from + count && i < t.length; ++i)
        field.push_back(t.text[i]);
    throw NumberFormatError("For input string: \"" + field + "\"");
}

int decimalField(const CodeText &t, std::size_t from)
{
    int value = 0;
    for (std::size_t i = from; i < from + 2; ++i) {
        const char c = t.at(i);
        if (c < '0' || c > '9')
            unreadable(t, from, 2);
        value = value * 10 + (c - '0');
    }
    return value;
}

int hexDigit(const CodeText &t, std::size_t at)
{
    const char c = t.at(at);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    unreadable(t, at, 1);
}

std::optional<FlagKey> flagOf(DeviceRole role, int n)
{
    if (n == 0)
        return FlagKey{FlagTable::Generic, 0};
    const auto key = [n](FlagTable table, int last) -> std::optional<FlagKey> {
        if (n >= 1 && n <= last)
            return FlagKey{table, static_cast<std::uint8_t>(n)};
        return std::nullopt;
    };
    switch (role) {
    case DeviceRole::MOTOR:
        return key(FlagTable::Motor, 64);
    case DeviceRole::TS:
        return key(FlagTable::TorqueSensor, 14);
    case DeviceRole::BATTERY:
    case DeviceRole::RANGE_EXTENDER:
        return key(FlagTable::Battery, 24);
    case DeviceRole::DISPLAY:
        return key(FlagTable::Display, 64);
    default:
        return std::nullopt;
    }
}

} // namespace

Event::Event(const QString &code) : m_code(code)
{
    const QByteArray latin = code.toLatin1();
    decode(latin.constData(), static_cast<std::size_t>(latin.size()));
}

Event::Event(std::uint32_t code)
{
    // "%6X": upper-case hex digits, right-aligned in six characters.
    static constexpr char Digits[] = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = Digits[code & 0xF];
        code >>= 4;
    } while (code != 0);
    std::size_t at = 0;
    for (int pad = 6 - count; pad > 0; --pad)
        m_text[at++] = ' ';
    while (count > 0)
        m_text[at++] = digits[--count];
    m_textLength = static_cast<std::uint8_t>(at);
    decode(m_text.data(), m_textLength);
}

void Event::decode(const char *text, std::size_t length)
{
    const CodeText t{text, length};
    m_eventOrdinal = decimalField(t, 4);
    const int r = hexDigit(t, 3);
    m_deviceRole = (r >= 1 && r <= 11) ? static_cast<DeviceRole>(r) : DeviceRole::NA;
    m_deviceType = ModuleTypes::valueOf(decimalField(t, 1));
    m_eventSeverity = EventSeverityMapper::map(m_deviceRole, m_eventOrdinal);
    m_flag = flagOf(m_deviceRole, m_eventOrdinal);
}

QString Event::getCode() const
{
    if (m_textLength > 0)
        return QString::fromLatin1(m_text.data(), m_textLength);
    return m_code;
}

const EventFlag *Event::getEventFlag() const
{
    return m_flag ? eventlog::EventFlagLookup::of(*m_flag) : nullptr;
}

QString Event::getEventFlagName() const
{
    const EventFlag *flag = getEventFlag();
    if (!flag)
        return {};
    return QString::fromLatin1(flag->name().data(), static_cast<qsizetype>(flag->name().size()));
}

} // namespace gantrel::quorra
