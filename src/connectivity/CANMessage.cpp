#include "connectivity/CANMessage.h"

#include "connectivity/Hex.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace gantrel::connectivity {

namespace {

constexpr const char* kHexDigits = Hex::kLowerDigits;

constexpr int hexValue(char c) noexcept
{
    return Hex::digitValue(c);
}

// The characters [begin, begin + count) of line as one hexadecimal number that fits a signed
// 32-bit integer; nothing when a character is missing or not a hex digit, or the value is too big.
bool parseHex(std::string_view line, std::size_t begin, std::size_t count, std::int64_t& value) noexcept
{
    if (count == 0 || begin + count > line.size())
        return false;
    std::int64_t result = 0;
    for (std::size_t i = begin; i < begin + count; ++i) {
        const int digit = hexValue(line[i]);
        if (digit < 0)
            return false;
        result = result * 16 + digit;
    }
    if (result > 0x7FFFFFFF)
        return false;
    value = result;
    return true;
}

// Writes value as lower-case hex with at least minDigits digits; returns the count written.
std::size_t putHex(char* out, std::uint32_t value, int minDigits) noexcept
{
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < minDigits)
        reversed[n++] = '0';
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return static_cast<std::size_t>(n);
}

std::span<const std::uint8_t> bytesOf(const QByteArray& data) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

std::span<const std::uint8_t> bytesOf(std::initializer_list<std::uint8_t> data) noexcept
{
    return {data.begin(), data.size()};
}

} // namespace

CANMessage::CANMessage(std::int32_t id, std::span<const std::uint8_t> data)
{
    assign(id, data, currentTimeMillis());
}

CANMessage::CANMessage(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t timestamp)
{
    assign(id, data, timestamp);
}

CANMessage::CANMessage(std::int32_t id, std::initializer_list<std::uint8_t> data)
{
    assign(id, bytesOf(data), currentTimeMillis());
}

CANMessage::CANMessage(std::int32_t id, std::initializer_list<std::uint8_t> data, std::int64_t timestamp)
{
    assign(id, bytesOf(data), timestamp);
}

CANMessage::CANMessage(std::int32_t id, const QByteArray& data)
{
    assign(id, bytesOf(data), currentTimeMillis());
}

CANMessage::CANMessage(std::int32_t id, const QByteArray& data, std::int64_t timestamp)
{
    assign(id, bytesOf(data), timestamp);
}

CANMessage::CANMessage(std::string_view line)
{
    parse(line);
}

CANMessage::CANMessage(const QString& line)
{
    // Only ASCII matters; anything else cannot be a hex digit and reads as a bad field.
    char buffer[256];
    const qsizetype n = std::min<qsizetype>(line.size(), sizeof buffer);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line.at(i).unicode();
        buffer[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    parse(std::string_view(buffer, static_cast<std::size_t>(n)));
}

void CANMessage::assign(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t timestamp)
{
    if (data.size() > kMaxDataLength)
        throw std::length_error("CAN frame with " + std::to_string(data.size()) + " data bytes (at most 64)");
    m_id = std::min(id, kMaxId);
    m_extended = m_id >= kFirstExtendedId;
    m_length = static_cast<std::uint8_t>(data.size());
    m_timestamp = timestamp;
    if (!data.empty())
        std::memcpy(m_data.data(), data.data(), data.size());
}

void CANMessage::parse(std::string_view line) noexcept
{
    m_timestamp = currentTimeMillis();
    const char letter = line.empty() ? 't' : line.front();
    const bool extended = letter == 'T' || letter == 'R';
    const bool remote = letter == 'r' || letter == 'R';
    const std::size_t idDigits = extended ? 8 : 3;
    const std::size_t lengthPos = 1 + idDigits;

    std::int64_t value = 0;
    m_id = parseHex(line, 1, idDigits, value) ? static_cast<std::int32_t>(value) : 0;
    m_extended = extended;

    m_length = 0;
    if (lengthPos < line.size()) {
        const int length = hexValue(line[lengthPos]);
        if (length >= 0)
            m_length = static_cast<std::uint8_t>(std::min(length, 8));
    }
    for (std::size_t i = 0; i < m_length; ++i) {
        std::int64_t byte = 0;
        m_data[i] = !remote && parseHex(line, lengthPos + 1 + 2 * i, 2, byte) ? static_cast<std::uint8_t>(byte) : 0;
    }
}

std::optional<CANMessage> CANMessage::fromSlcan(std::string_view line) noexcept
{
    if (line.empty())
        return std::nullopt;
    const char letter = line.front();
    if (letter != 't' && letter != 'T' && letter != 'r' && letter != 'R')
        return std::nullopt;
    const bool extended = letter == 'T' || letter == 'R';
    const bool remote = letter == 'r' || letter == 'R';
    const std::size_t idDigits = extended ? 8 : 3;
    const std::size_t lengthPos = 1 + idDigits;

    std::int64_t id = 0;
    if (!parseHex(line, 1, idDigits, id) || id > (extended ? kMaxId : 0x7FF) || lengthPos >= line.size())
        return std::nullopt;
    const int length = hexValue(line[lengthPos]);
    if (length < 0 || length > 8)
        return std::nullopt;
    const std::size_t dataDigits = remote ? 0 : 2 * static_cast<std::size_t>(length);
    const std::size_t end = lengthPos + 1 + dataDigits;
    constexpr std::size_t kTimestampDigits = 4;
    std::int64_t ignored = 0;
    if (line.size() != end && !(line.size() == end + kTimestampDigits && parseHex(line, end, kTimestampDigits, ignored)))
        return std::nullopt;

    CANMessage message;
    message.m_timestamp = currentTimeMillis();
    message.m_id = static_cast<std::int32_t>(id);
    message.m_extended = extended;
    // A remote request carries its length and no data: zero bytes, as the lenient reader gives.
    message.m_length = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < dataDigits / 2; ++i) {
        std::int64_t byte = 0;
        if (!parseHex(line, lengthPos + 1 + 2 * i, 2, byte))
            return std::nullopt;
        message.m_data[i] = static_cast<std::uint8_t>(byte);
    }
    return message;
}

QByteArray CANMessage::dataBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(m_data.data()), m_length);
}

CANMessage CANMessage::withId(std::int32_t id) const noexcept
{
    CANMessage copy(*this);
    copy.m_id = std::min(id, kMaxId);
    copy.m_extended = copy.m_id >= kFirstExtendedId;
    return copy;
}

std::string CANMessage::toString() const
{
    char buffer[kMaxSlcanLength];
    return std::string(buffer, writeSlcan(buffer));
}

std::size_t CANMessage::writeSlcan(std::span<char> out) const noexcept
{
    char line[kMaxSlcanLength + 8];
    std::size_t n = 0;
    line[n++] = m_extended ? 'T' : 't';
    n += putHex(line + n, static_cast<std::uint32_t>(m_id), m_extended ? 8 : 3);
    n += putHex(line + n, m_length, 1);
    for (std::size_t i = 0; i < m_length; ++i) {
        line[n++] = kHexDigits[m_data[i] >> 4];
        line[n++] = kHexDigits[m_data[i] & 0xF];
    }
    if (n > out.size())
        return 0;
    std::memcpy(out.data(), line, n);
    return n;
}

std::int64_t CANMessage::currentTimeMillis() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace gantrel::connectivity
