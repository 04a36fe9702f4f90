#include "core/remote/Util.h"

#include <QStringDecoder>

#include <cstring>

namespace gantrel::core::remote {

namespace {

void putLe(std::uint8_t* out, std::uint64_t value, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLe(const std::uint8_t* in, int bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

bool needsEscape(std::uint8_t byte) noexcept
{
    return byte == Util::START || byte == Util::END || byte == Util::ESCAPE;
}

QByteArray frameOf(std::span<const std::uint8_t> body)
{
    QByteArray frame(static_cast<qsizetype>(2 * body.size() + 2), Qt::Uninitialized);
    const std::size_t n =
        Util::frameInto(body, {reinterpret_cast<std::uint8_t*>(frame.data()), static_cast<std::size_t>(frame.size())});
    frame.truncate(static_cast<qsizetype>(n));
    return frame;
}

bool isWhite(QChar c) noexcept
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == 0x0B || u == 0x0C || u == u'\r';
}

} // namespace

Util::FRAME_TYPE Util::frameTypeOf(std::uint8_t code) noexcept
{
    return code >= 1 && code <= 6 ? static_cast<FRAME_TYPE>(code) : FRAME_TYPE::NA;
}

std::size_t Util::escapeInto(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept
{
    if (out.size() < 2 * body.size())
        return 0;
    std::size_t n = 0;
    for (std::uint8_t byte : body) {
        if (needsEscape(byte)) {
            out[n++] = ESCAPE;
            out[n++] = static_cast<std::uint8_t>(~byte);
        } else {
            out[n++] = byte;
        }
    }
    return n;
}

std::size_t Util::frameInto(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept
{
    if (out.size() < 2 * body.size() + 2)
        return 0;
    out[0] = START;
    const std::size_t n = escapeInto(body, out.subspan(1));
    out[n + 1] = END;
    return n + 2;
}

QByteArray Util::escape(std::span<const std::uint8_t> body)
{
    QByteArray out(static_cast<qsizetype>(2 * body.size()), Qt::Uninitialized);
    const std::size_t n =
        escapeInto(body, {reinterpret_cast<std::uint8_t*>(out.data()), static_cast<std::size_t>(out.size())});
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

std::size_t Util::encodeCanMessage(const connectivity::CANMessage& message, std::span<std::uint8_t> out) noexcept
{
    std::array<std::uint8_t, MAX_CAN_BODY> body{};
    body[0] = static_cast<std::uint8_t>(FRAME_TYPE::CAN_MESSAGE);
    putLe(&body[1], static_cast<std::uint32_t>(message.getId()) & 0xFFFFu, 2);
    putLe(&body[3], static_cast<std::uint64_t>(message.getTimestamp()), 8);
    const auto data = message.getData();
    std::memcpy(&body[11], data.data(), data.size());
    return frameInto(std::span<const std::uint8_t>(body.data(), 11 + data.size()), out);
}

QByteArray Util::encodeCanMessage(const connectivity::CANMessage& message)
{
    std::array<std::uint8_t, MAX_CAN_FRAME> frame{};
    const std::size_t n = encodeCanMessage(message, frame);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(n));
}

QByteArray Util::encodeChatMessage(const QString& text, std::int64_t time)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<std::uint8_t> body(9 + static_cast<std::size_t>(utf8.size()));
    body[0] = static_cast<std::uint8_t>(FRAME_TYPE::CHAT_MESSAGE);
    putLe(&body[1], static_cast<std::uint64_t>(time), 8);
    if (!utf8.isEmpty())
        std::memcpy(&body[9], utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return frameOf(body);
}

std::size_t Util::encodeRawMessage(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> out) noexcept
{
    if (out.size() < rawFrameCapacity(bytes.size()))
        return 0;
    // The type byte is below the delimiters and travels as it is.
    out[0] = START;
    out[1] = static_cast<std::uint8_t>(FRAME_TYPE::RAW_MESSAGE);
    const std::size_t n = escapeInto(bytes, out.subspan(2));
    out[n + 2] = END;
    return n + 3;
}

QByteArray Util::encodeRawMessage(std::span<const std::uint8_t> bytes)
{
    QByteArray frame(static_cast<qsizetype>(rawFrameCapacity(bytes.size())), Qt::Uninitialized);
    const std::size_t n =
        encodeRawMessage(bytes, {reinterpret_cast<std::uint8_t*>(frame.data()), static_cast<std::size_t>(frame.size())});
    frame.truncate(static_cast<qsizetype>(n));
    return frame;
}

QByteArray Util::encodeRemoteOperation(connectivity::remote::RemoteOperation operation,
                                       std::span<const std::uint8_t> arguments)
{
    std::vector<std::uint8_t> body(2 + arguments.size());
    body[0] = static_cast<std::uint8_t>(FRAME_TYPE::REMOTE_OPERATION);
    body[1] = connectivity::remote::codeOf(operation);
    if (!arguments.empty())
        std::memcpy(&body[2], arguments.data(), arguments.size());
    return frameOf(body);
}

std::optional<connectivity::CANMessage> Util::parseCanMessage(std::span<const std::uint8_t> body) noexcept
{
    if (body.size() < MIN_CAN_MESSAGE || frameTypeOf(body[0]) != FRAME_TYPE::CAN_MESSAGE)
        return std::nullopt;
    const auto data = body.subspan(11);
    if (data.size() > connectivity::CANMessage::kMaxDataLength)
        return std::nullopt; // no CAN frame carries more
    const auto id = static_cast<std::int32_t>(getLe(&body[1], 2));
    const auto time = static_cast<std::int64_t>(getLe(&body[3], 8));
    return connectivity::CANMessage(id, data, time);
}

std::vector<std::int32_t> Util::parseIds(FRAME_TYPE type, std::span<const std::uint8_t> body)
{
    std::vector<std::int32_t> ids;
    if (body.size() < MIN_CAN_LISTEN || frameTypeOf(body[0]) != type)
        return ids;
    ids.reserve((body.size() - 1) / 2);
    for (std::size_t i = 1; i + 1 < body.size(); i += 2)
        ids.push_back(static_cast<std::int32_t>(getLe(&body[i], 2)));
    return ids;
}

std::vector<std::int32_t> Util::parseCanListen(std::span<const std::uint8_t> body)
{
    return parseIds(FRAME_TYPE::CAN_LISTEN, body);
}

std::vector<std::int32_t> Util::parseCanUnListen(std::span<const std::uint8_t> body)
{
    return parseIds(FRAME_TYPE::CAN_UN_LISTEN, body);
}

std::optional<ChatMessage> Util::parseChatMessage(const Session& session, const RemoteUser& sender,
                                                  std::span<const std::uint8_t> body)
{
    if (body.size() < MIN_CHAT_MESSAGE || frameTypeOf(body[0]) != FRAME_TYPE::CHAT_MESSAGE)
        return std::nullopt;
    const auto time = static_cast<std::int64_t>(getLe(&body[1], 8));
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text =
        decoder(QByteArrayView(reinterpret_cast<const char*>(body.data() + 9), static_cast<qsizetype>(body.size() - 9)));
    return ChatMessage{session, sanitize(text), sender, time};
}

QString Util::sanitize(const QString& text)
{
    // 1. Trim characters up to U+0020 at both ends.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    // 2. Drop control characters but TAB, LF, CR.
    QString kept;
    kept.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = text[i].unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            continue;
        kept.append(text[i]);
    }
    // 3. Cut, never leaving half a surrogate pair.
    if (kept.size() > MAX_CHAT_LENGTH) {
        qsizetype cut = MAX_CHAT_LENGTH;
        if (kept[cut - 1].isHighSurrogate())
            --cut;
        kept.truncate(cut);
    }
    // 4. One blank for every run of white space.
    QString out;
    out.reserve(kept.size());
    bool inRun = false;
    for (QChar c : kept) {
        if (isWhite(c)) {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

} // namespace gantrel::core::remote
