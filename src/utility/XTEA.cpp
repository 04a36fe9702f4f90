#include "utility/XTEA.h"

#include "utility/MyStruct.h"

#include <array>
#include <stdexcept>
#include <string>

namespace gantrel::utility {

namespace {

std::uint32_t loadLittleEndian(const std::uint8_t* p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void storeLittleEndian(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void checkLength(std::span<const std::uint8_t> in)
{
    if (in.size() % 8 != 0)
        throw std::invalid_argument("XTEA: data length " + std::to_string(in.size()) + " is not a multiple of 8");
}

void checkBlocks(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    checkLength(in);
    if (out.size() != in.size())
        throw std::invalid_argument("XTEA: output length differs from input length");
}

} // namespace

XTEA::ECBEngine::ECBEngine(std::span<const std::uint8_t> key, int rounds) : m_rounds(rounds)
{
    if (rounds < 1 || key.size() != 16)
        throw std::invalid_argument("");
    std::array<std::int64_t, 4> words{};
    MyStruct::unpack("<IIII", key, words);
    for (int i = 0; i < 4; ++i)
        m_key[i] = static_cast<std::uint32_t>(words[i]);
}

void XTEA::ECBEngine::encryptBlock(std::uint32_t& v0, std::uint32_t& v1) const noexcept
{
    std::uint32_t sum = 0;
    for (int cycle = 0; cycle < m_rounds / 2; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + m_key[sum & 3]);
        sum += Delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + m_key[(sum >> 11) & 3]);
    }
}

void XTEA::ECBEngine::decryptBlock(std::uint32_t& v0, std::uint32_t& v1) const noexcept
{
    const int cycles = m_rounds / 2;
    std::uint32_t sum = static_cast<std::uint32_t>(cycles) * Delta;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + m_key[(sum >> 11) & 3]);
        sum -= Delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + m_key[sum & 3]);
    }
}

void XTEA::ECBEngine::encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const
{
    checkBlocks(in, out);
    for (std::size_t off = 0; off < in.size(); off += 8) {
        std::uint32_t v0 = loadLittleEndian(in.data() + off);
        std::uint32_t v1 = loadLittleEndian(in.data() + off + 4);
        encryptBlock(v0, v1);
        storeLittleEndian(out.data() + off, v0);
        storeLittleEndian(out.data() + off + 4, v1);
    }
}

void XTEA::ECBEngine::decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const
{
    checkBlocks(in, out);
    for (std::size_t off = 0; off < in.size(); off += 8) {
        std::uint32_t v0 = loadLittleEndian(in.data() + off);
        std::uint32_t v1 = loadLittleEndian(in.data() + off + 4);
        decryptBlock(v0, v1);
        storeLittleEndian(out.data() + off, v0);
        storeLittleEndian(out.data() + off + 4, v1);
    }
}

std::vector<std::uint8_t> XTEA::ECBEngine::encrypt(std::span<const std::uint8_t> data) const
{
    checkLength(data);
    std::vector<std::uint8_t> out(data.size());
    encrypt(data, out);
    return out;
}

std::vector<std::uint8_t> XTEA::ECBEngine::decrypt(std::span<const std::uint8_t> data) const
{
    checkLength(data);
    std::vector<std::uint8_t> out(data.size());
    decrypt(data, out);
    return out;
}

std::pair<std::int64_t, std::int64_t> XTEA::ECBEngine::encrypt(std::int64_t word0, std::int64_t word1) const noexcept
{
    auto v0 = static_cast<std::uint32_t>(word0);
    auto v1 = static_cast<std::uint32_t>(word1);
    encryptBlock(v0, v1);
    return {v0, v1};
}

std::pair<std::int64_t, std::int64_t> XTEA::ECBEngine::decrypt(std::int64_t word0, std::int64_t word1) const noexcept
{
    auto v0 = static_cast<std::uint32_t>(word0);
    auto v1 = static_cast<std::uint32_t>(word1);
    decryptBlock(v0, v1);
    return {v0, v1};
}

} // namespace gantrel::utility
