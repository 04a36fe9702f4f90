#pragma once
// One CAN frame: identifier, up to 64 data bytes, creation time, extended-id flag. Also reads
// and prints the frame's SLCAN text line.
//
// A frame is a small value with its data stored inline (no heap), so adapters, the dispatcher
// queue and listeners copy it freely without allocating. Listeners receive it by const
// reference; its bytes never change after construction, which is what makes it safe to hand
// the same frame to listeners on several dispatcher threads at once.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gantrel::connectivity {

class CANMessage
{
public:
    static constexpr std::size_t kMaxDataLength = 64;       // CAN FD; classic frames carry 0 to 8
    static constexpr std::int32_t kMaxId = 0x1FFFFFFF;      // numeric constructors cap here
    static constexpr std::int32_t kFirstExtendedId = 0x800; // and mark ids from here on extended
    // Room for the longest SLCAN line toString/writeSlcan produce: "T" + 8 + 2 + 2 * 64.
    static constexpr std::size_t kMaxSlcanLength = 1 + 8 + 2 + 2 * kMaxDataLength;

    // Identifier 0, no data, time stamp 0, standard.
    CANMessage() noexcept = default;

    // Numeric constructors: id is capped at kMaxId, extended set from kFirstExtendedId up, the
    // data are copied in, the time stamp is now (wall clock, ms since the epoch) unless given.
    // More than kMaxDataLength bytes throw std::length_error.
    CANMessage(std::int32_t id, std::span<const std::uint8_t> data);
    CANMessage(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t timestamp);
    CANMessage(std::int32_t id, std::initializer_list<std::uint8_t> data);
    CANMessage(std::int32_t id, std::initializer_list<std::uint8_t> data, std::int64_t timestamp);
    CANMessage(std::int32_t id, const QByteArray& data);
    CANMessage(std::int32_t id, const QByteArray& data, std::int64_t timestamp);

    // Reads one SLCAN line ("t12321122", "T00001abc0", "r1232", ...). Never fails: a field that
    // cannot be read becomes 0 (see the .cpp). Stamped now. Does not allocate.
    explicit CANMessage(std::string_view line);
    explicit CANMessage(const QString& line);

    // Reads one SLCAN frame line strictly, for bytes that come from a device: the letter t, T,
    // r or R, exactly 3 (standard, at most 0x7FF) or 8 (extended, at most 0x1FFFFFFF) hex id
    // digits, one length digit 0 to 8, then for t/T exactly two hex digits per data byte,
    // optionally followed by the 4-digit time stamp some adapters append (ignored); r/R give
    // that many zero bytes. Anything else gives nothing. Stamped now. Does not allocate.
    static std::optional<CANMessage> fromSlcan(std::string_view line) noexcept;

    std::int32_t getId() const noexcept { return m_id; }
    std::span<const std::uint8_t> getData() const noexcept { return {m_data.data(), m_length}; }
    std::size_t getLength() const noexcept { return m_length; }
    std::int64_t getTimestamp() const noexcept { return m_timestamp; }
    bool isExtended() const noexcept { return m_extended; }
    // A copy of the data (allocates; for code off the hot path).
    QByteArray dataBytes() const;

    // The same frame under another identifier (for the bus-specific re-labelling of CANif):
    // data, time stamp kept; extended from the new id as the numeric constructors decide.
    CANMessage withId(std::int32_t id) const noexcept;

    // The SLCAN line without terminator: "t%03x" or "T%08x", the length in hex without leading
    // zeros (two digits from 16 bytes on), then two lower-case hex digits per byte.
    std::string toString() const;
    // The same into a caller's buffer; returns the number of characters written, or 0 when
    // `out` is shorter than the line. Does not allocate.
    std::size_t writeSlcan(std::span<char> out) const noexcept;

    // Current wall-clock time in milliseconds since the epoch.
    static std::int64_t currentTimeMillis() noexcept;

private:
    void assign(std::int32_t id, std::span<const std::uint8_t> data, std::int64_t timestamp);
    void parse(std::string_view line) noexcept;

    std::int32_t m_id = 0;
    bool m_extended = false;
    std::uint8_t m_length = 0;
    std::int64_t m_timestamp = 0;
    std::array<std::uint8_t, kMaxDataLength> m_data{};
};

} // namespace gantrel::connectivity
