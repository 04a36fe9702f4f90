#pragma once
// The receive side of the escaped serial framing of the UART bridges and the remote relay:
// start byte 0xF0, body with 0xF0/0xF1/0xF2 sent as 0xF2 + complement, end byte 0xF1. Bytes
// are fed as they arrive, in chunks of any size; every complete non-empty body is handed on.
//
// Bounded: a body that outgrows the buffer is dropped and the receiver waits for the next start
// byte. Fixed storage, no allocation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace gantrel::connectivity::uart2can {

class EscapedFrameReceiver
{
public:
    static constexpr std::uint8_t START = 0xF0;
    static constexpr std::uint8_t END = 0xF1;
    static constexpr std::uint8_t ESCAPE = 0xF2;
    static constexpr std::size_t kCapacity = 1000;

    // What to do with a complete body, and with an overlong one (given its first kCapacity bytes).
    struct Handlers
    {
        std::function<void(std::span<const std::uint8_t> body)> body;
        std::function<void(std::span<const std::uint8_t> dropped)> overflow;
    };

    explicit EscapedFrameReceiver(Handlers handlers);

    void feed(std::span<const std::uint8_t> bytes);
    // Forgets a body in progress.
    void reset() noexcept;

    // Escapes `body` between start and end bytes into `out` (which needs 2 * body.size() + 2
    // bytes); returns the frame's length, or 0 when `out` is too short.
    static std::size_t frame(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept;
    // Escapes `body` into `out` (2 * body.size() bytes at most) without start and end bytes.
    static std::size_t escape(std::span<const std::uint8_t> body, std::span<std::uint8_t> out) noexcept;

private:
    Handlers m_handlers;
    std::array<std::uint8_t, kCapacity> m_buffer{};
    std::size_t m_size = 0;
    bool m_escapePending = false;
    bool m_discarding = false; // an overlong body is being skipped until the next start byte
};

} // namespace gantrel::connectivity::uart2can
