#pragma once
// The relay frame codec of remote support. A frame is 0xF0, the escaped body, 0xF1; inside the
// body 0xF0, 0xF1 and 0xF2 travel as 0xF2 followed by the byte's complement. The body is a
// frame-type byte and its payload, numbers little-endian. Stateless; the stream reader is
// FrameReader.
//
// The encoders that write into a caller's buffer allocate nothing (the hot path of the relay);
// those returning QByteArray are built on them.
#include "connectivity/CANMessage.h"
#include "connectivity/remote/RemoteOperation.h"
#include "core/remote/ChatMessage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::core::remote {

class Util
{
public:
    enum class FRAME_TYPE : std::uint8_t {
        NA,
        CAN_MESSAGE,
        CAN_LISTEN,
        CAN_UN_LISTEN,
        CHAT_MESSAGE,
        RAW_MESSAGE,
        REMOTE_OPERATION,
    };
    // The frame type of a code; NA for every code outside 1 to 6.
    static FRAME_TYPE frameTypeOf(std::uint8_t code) noexcept;

    static constexpr std::uint8_t START = 0xF0;
    static constexpr std::uint8_t END = 0xF1;
    static constexpr std::uint8_t ESCAPE = 0xF2;

    // Smallest bodies a receiver acts on, per type.
    static constexpr std::size_t MIN_CAN_MESSAGE = 12;
    static constexpr std::size_t MIN_CAN_LISTEN = 3;
    static constexpr std::size_t MIN_CHAT_MESSAGE = 10;
    // Longest CAN_MESSAGE body: type, id, time and 64 data bytes.
    static constexpr std::size_t MAX_CAN_BODY = 11 + connectivity::CANMessage::kMaxDataLength;
    // Room for any CAN_MESSAGE frame: every body byte escaped, plus the delimiters.
    static constexpr std::size_t MAX_CAN_FRAME = 2 * MAX_CAN_BODY + 2;
    // Chat texts are cut at this many UTF-16 code units.
    static constexpr qsizetype MAX_CHAT_LENGTH = 500;

    // Complete frames.
    static QByteArray encodeCanMessage(const connectivity::CANMessage& message);
    static QByteArray encodeChatMessage(const QString& text, std::int64_t time);
    static QByteArray encodeRawMessage(std::span<const std::uint8_t> bytes);
    static QByteArray encodeRemoteOperation(connectivity::remote::RemoteOperation operation,
                                            std::span<const std::uint8_t> arguments);
    // The CAN_MESSAGE frame into out (at least MAX_CAN_FRAME bytes); its length, 0 when out is
    // too small. Allocates nothing.
    static std::size_t encodeCanMessage(const connectivity::CANMessage& message, std::span<std::uint8_t> out) noexcept;
    // Room for the RAW_MESSAGE frame of a chunk of that many bytes.
    static constexpr std::size_t rawFrameCapacity(std::size_t chunk) noexcept { return 2 * (1 + chunk) + 2; }
    // The RAW_MESSAGE frame into out (at least rawFrameCapacity of the chunk); its length, 0 when
    // out is too small. Allocates nothing.
    static std::size_t encodeRawMessage(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> out) noexcept;

    // The escaped form of a body; empty for an empty body. Sized once, at twice the body.
    static QByteArray escape(std::span<const std::uint8_t> body);
    // Escapes body into out (at least twice the body's length); the length written.
    static std::size_t escapeInto(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept;
    // START, the escaped body, END into out (at least 2 * body + 2 bytes); the length written.
    static std::size_t frameInto(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept;

    // Parsers of one unescaped body; they never fail on a short or foreign body.
    static std::optional<connectivity::CANMessage> parseCanMessage(std::span<const std::uint8_t> body) noexcept;
    static std::vector<std::int32_t> parseCanListen(std::span<const std::uint8_t> body);
    static std::vector<std::int32_t> parseCanUnListen(std::span<const std::uint8_t> body);
    static std::optional<ChatMessage> parseChatMessage(const Session& session, const RemoteUser& sender,
                                                       std::span<const std::uint8_t> body);

    // The cleaned chat text: trimmed of characters up to U+0020, control characters but TAB, LF
    // and CR removed, cut at MAX_CHAT_LENGTH code units (never between the two halves of a
    // surrogate pair: a lone high half at the cut is dropped), runs of white space made one blank.
    static QString sanitize(const QString& text);

private:
    static std::vector<std::int32_t> parseIds(FRAME_TYPE type, std::span<const std::uint8_t> body);
};

} // namespace gantrel::core::remote
