#pragma once
// Bounded little-endian reads of one answer payload of the unit. A decoder first checks that
// the payload holds its whole layout (fits); every read after that is within the payload, and a
// read past the end (a decoder fault) gives 0 rather than touching memory behind it.
//
// A decoder on a hot path takes the layout as Fitted<N> instead (fitted<N>(), none when the
// payload is shorter): its offsets are template arguments checked against N when compiled, so
// its reads need no check of their own and neighbouring bytes load together.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

class AnswerReader
{
public:
    // The first N bytes of a payload that holds them; an offset at or past N does not compile.
    template <std::size_t N>
    class Fitted
    {
    public:
        static constexpr std::size_t kSize = N;

        explicit Fitted(std::span<const std::uint8_t, N> bytes) noexcept : m_bytes(bytes.data()) {}

        template <std::size_t At>
        std::int32_t u8() const noexcept
        {
            static_assert(At < N, "read past the layout");
            return m_bytes[At];
        }
        template <std::size_t At>
        std::int32_t s8() const noexcept
        {
            return static_cast<std::int8_t>(u8<At>());
        }
        template <std::size_t At>
        std::int32_t u16() const noexcept
        {
            return u8<At>() | (u8<At + 1>() << 8);
        }
        template <std::size_t At>
        std::int32_t s16() const noexcept
        {
            return static_cast<std::int16_t>(u16<At>());
        }
        template <std::size_t At>
        std::int64_t u32() const noexcept
        {
            return static_cast<std::int64_t>(static_cast<std::uint32_t>(u16<At>())
                                             | (static_cast<std::uint32_t>(u16<At + 2>()) << 16));
        }
        // A flag byte: yes exactly when it is 0x5A.
        template <std::size_t At>
        bool flag() const noexcept
        {
            return u8<At>() == 0x5A;
        }
        template <std::size_t At, int Bit>
        bool bit() const noexcept
        {
            static_assert(Bit >= 0 && Bit < 8, "a byte has eight bits");
            return ((u8<At>() >> Bit) & 1) != 0;
        }

    private:
        const std::uint8_t* m_bytes;
    };

    explicit AnswerReader(std::span<const std::uint8_t> payload) noexcept : m_payload(payload) {}

    std::size_t size() const noexcept { return m_payload.size(); }
    bool fits(std::size_t length) const noexcept { return m_payload.size() >= length; }

    // The layout of N bytes; none when the payload is shorter.
    template <std::size_t N>
    std::optional<Fitted<N>> fitted() const noexcept
    {
        if (!fits(N))
            return std::nullopt;
        return Fitted<N>(m_payload.first<N>());
    }

    std::int32_t u8(std::size_t at) const noexcept { return at < m_payload.size() ? m_payload[at] : 0; }
    std::int32_t s8(std::size_t at) const noexcept { return static_cast<std::int8_t>(u8(at)); }
    std::int32_t u16(std::size_t at) const noexcept { return u8(at) | (u8(at + 1) << 8); }
    std::int32_t s16(std::size_t at) const noexcept { return static_cast<std::int16_t>(u16(at)); }
    // Big-endian 16 bits (the battery error memory's year).
    std::int32_t u16be(std::size_t at) const noexcept { return (u8(at) << 8) | u8(at + 1); }
    std::int64_t u32(std::size_t at) const noexcept
    {
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(u16(at))
                                         | (static_cast<std::uint32_t>(u16(at + 2)) << 16));
    }
    std::int32_t s32(std::size_t at) const noexcept
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u32(at)));
    }
    // A flag byte: yes exactly when it is 0x5A.
    bool flag(std::size_t at) const noexcept { return u8(at) == 0x5A; }
    bool bit(std::size_t at, int n) const noexcept { return ((u8(at) >> n) & 1) != 0; }

private:
    std::span<const std::uint8_t> m_payload;
};

} // namespace gantrel::arvion::torvel::properties
