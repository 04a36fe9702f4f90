#pragma once
// The receiving half of the relay frame format: takes the socket's bytes as they come (split or
// joined anyhow) and hands on each complete body. Bodies live in a fixed buffer of BUFFER_SIZE
// bytes that is reused; nothing is allocated per byte or per frame. A body that outgrows the
// buffer stops being stored and is dropped at the next delimiter, and the caller is told.
//
// Not thread-safe: one reader per stream, used on the stream's thread.
#include <array>
#include <cstdint>
#include <span>

namespace gantrel::core::remote {

class FrameReader
{
public:
    static constexpr std::size_t BUFFER_SIZE = 2048;

    // onBody(std::span<const std::uint8_t>) for every complete body (valid for the call only);
    // onOversize() for every body dropped because it outgrew the buffer.
    template <class OnBody, class OnOversize>
    void feed(std::span<const std::uint8_t> bytes, OnBody&& onBody, OnOversize&& onOversize)
    {
        for (std::uint8_t byte : bytes) {
            if (m_escapeNext) {
                m_escapeNext = false;
                store(static_cast<std::uint8_t>(~byte));
            } else if (byte == 0xF2) {
                m_escapeNext = true;
            } else if (byte == 0xF0) {
                if (m_overflow)
                    onOversize();
                m_length = 0;
                m_overflow = false;
            } else if (byte == 0xF1) {
                if (m_overflow) {
                    onOversize();
                } else if (m_length > 0) {
                    const std::size_t length = m_length;
                    m_length = 0;
                    onBody(std::span<const std::uint8_t>(m_buffer.data(), length));
                }
                m_length = 0;
                m_overflow = false;
            } else {
                store(byte);
            }
        }
    }

    // Forgets a partial body and a pending escape (a new stream begins).
    void reset() noexcept
    {
        m_length = 0;
        m_escapeNext = false;
        m_overflow = false;
    }

    bool escapePending() const noexcept { return m_escapeNext; }
    std::size_t pending() const noexcept { return m_length; }

private:
    void store(std::uint8_t byte) noexcept
    {
        if (m_overflow)
            return;
        if (m_length == BUFFER_SIZE) {
            m_overflow = true;
            return;
        }
        m_buffer[m_length++] = byte;
    }

    std::array<std::uint8_t, BUFFER_SIZE> m_buffer{};
    std::size_t m_length = 0;
    bool m_escapeNext = false;
    bool m_overflow = false;
};

} // namespace gantrel::core::remote
