#pragma once
// The XTEA block cipher (Needham and Wheeler) in electronic-codebook mode, as the Quorra
// protocol uses it for authenticated frames and challenges. Key and block words are
// little-endian; 8-byte blocks are enciphered independently (no chaining).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace gantrel::utility {

class XTEA
{
public:
    XTEA() = delete;

    class ECBEngine
    {
    public:
        static constexpr std::uint32_t Delta = 0x9E3779B9u;

        // `rounds` / 2 XTEA cycles run per block (64 gives the standard 32 cycles; 1 gives
        // none, so blocks pass unchanged). Throws std::invalid_argument for rounds below 1 or
        // a key that is not exactly 16 bytes.
        ECBEngine(std::span<const std::uint8_t> key, int rounds);

        int rounds() const noexcept { return m_rounds; }

        // A new array of the input's length. The length must be a multiple of 8, otherwise
        // std::invalid_argument is thrown before anything is written. Empty gives empty.
        std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const;
        std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const;

        // The same into a caller's buffer of the input's length (in == out is allowed); does
        // not allocate. Throws std::invalid_argument for a length that is not a multiple of 8
        // or an output of another length, before writing.
        void encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const;
        void decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const;

        // One block as two unsigned 32-bit words carried in 64-bit integers (only their low
        // 32 bits are used); the result words are in 0..0xFFFFFFFF.
        std::pair<std::int64_t, std::int64_t> encrypt(std::int64_t word0, std::int64_t word1) const noexcept;
        std::pair<std::int64_t, std::int64_t> decrypt(std::int64_t word0, std::int64_t word1) const noexcept;

    private:
        void encryptBlock(std::uint32_t& v0, std::uint32_t& v1) const noexcept;
        void decryptBlock(std::uint32_t& v0, std::uint32_t& v1) const noexcept;

        int m_rounds;
        std::uint32_t m_key[4];
    };
};

} // namespace gantrel::utility
