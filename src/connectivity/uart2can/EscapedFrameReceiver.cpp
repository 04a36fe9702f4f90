#include "connectivity/uart2can/EscapedFrameReceiver.h"

namespace gantrel::connectivity::uart2can {

EscapedFrameReceiver::EscapedFrameReceiver(Handlers handlers) : m_handlers(std::move(handlers)) {}

void EscapedFrameReceiver::reset() noexcept
{
    m_size = 0;
    m_escapePending = false;
    m_discarding = false;
}

void EscapedFrameReceiver::feed(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t b : bytes) {
        std::uint8_t value = b;
        if (m_escapePending) {
            m_escapePending = false;
            value = static_cast<std::uint8_t>(~b);
        } else if (b == ESCAPE) {
            m_escapePending = true;
            continue;
        } else if (b == START) {
            reset(); // a start byte in the middle of a body discards what was gathered
            continue;
        } else if (b == END) {
            if (!m_discarding && m_size > 0 && m_handlers.body)
                m_handlers.body(std::span<const std::uint8_t>(m_buffer.data(), m_size));
            reset();
            continue;
        }
        if (m_discarding)
            continue;
        if (m_size == m_buffer.size()) {
            if (m_handlers.overflow)
                m_handlers.overflow(std::span<const std::uint8_t>(m_buffer.data(), m_size));
            m_size = 0;
            m_discarding = true;
            continue;
        }
        m_buffer[m_size++] = value;
    }
}

std::size_t EscapedFrameReceiver::escape(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept
{
    std::size_t n = 0;
    for (const std::uint8_t b : body) {
        const bool special = b == START || b == END || b == ESCAPE;
        if (n + (special ? 2 : 1) > out.size())
            return 0;
        if (special) {
            out[n++] = ESCAPE;
            out[n++] = static_cast<std::uint8_t>(~b);
        } else {
            out[n++] = b;
        }
    }
    return n;
}

std::size_t EscapedFrameReceiver::frame(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept
{
    if (out.size() < 2)
        return 0;
    const std::size_t escaped = escape(body, out.subspan(1, out.size() - 2));
    if (escaped == 0 && !body.empty())
        return 0;
    out[0] = START;
    out[1 + escaped] = END;
    return escaped + 2;
}

} // namespace gantrel::connectivity::uart2can
