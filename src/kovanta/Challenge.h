#pragma once
// One device role's challenge state: the latest nonce it broadcast, the one that nonce replaced
// and the time of the frame that brought it. Immutable; the store replaces it whole.
//
// A nonce is either received bytes or the fixed challenge, the installation's constant for "no
// nonce known" (std::nullopt here: its bytes belong to the key store). Whether a candidate is the
// fixed challenge is thus a property of where it came from, never a comparison of bytes.
#include "kovanta/KovantaKeys.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::kovanta {

class Challenge
{
public:
    using Nonce = KovantaKeys::Nonce;
    using Value = std::optional<Nonce>; // nullopt: the fixed challenge

    static constexpr std::size_t FrameLength = 16;

    Challenge(Value current, Value previous, std::int64_t timestamp)
        : m_current(current), m_previous(previous), m_timestamp(timestamp)
    {
    }

    // The state before any frame: the fixed challenge twice, timestamp 0 (stale from the start).
    static Challenge initial() { return Challenge(std::nullopt, std::nullopt, 0); }

    // The state a deciphered challenge frame makes: exactly 16 bytes, the nonce in bytes 0..11
    // and its CRC-32 (unsigned, little-endian) in bytes 12..15; nothing for any other frame.
    // `previous` is the role's state before it (none: the fixed challenge becomes `previous`).
    static std::optional<Challenge> from(std::span<const std::uint8_t> data, std::int64_t timestamp,
                                         const Challenge *previous) noexcept;

    const Value &current() const noexcept { return m_current; }
    const Value &previous() const noexcept { return m_previous; }
    std::int64_t timestamp() const noexcept { return m_timestamp; }

private:
    Value m_current;
    Value m_previous;
    std::int64_t m_timestamp = 0;
};

} // namespace gantrel::kovanta
