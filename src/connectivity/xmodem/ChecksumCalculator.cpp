#include "connectivity/xmodem/ChecksumCalculator.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GANTREL_XMODEM_CRC_CLMUL 1
#endif

namespace gantrel::connectivity::xmodem {

namespace {

// Every block of the link and of a firmware upload (32 bytes) goes through here. Where the
// processor multiplies without carries, such a block takes one step and no table lookup.

// Tables: sixteen bytes a step, then four, then one. kTables[k][b] is the register after byte b
// followed by k zero bytes; the CRC is linear, so the lookups of a step are independent of each
// other and the register goes into the step's first two bytes.
using Tables = std::array<std::array<std::uint16_t, 256>, 16>;

constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    return t;
}

constexpr Tables kTables = makeTables();

// From register `crc`, the bytes [i, n) of p, sixteen, four, then one at a time.
std::uint16_t tableSteps(std::uint16_t crc, const std::uint8_t* p, std::size_t i, std::size_t n) noexcept
{
    const auto& t = kTables;
    for (; i + 16 <= n; i += 16)
        crc = static_cast<std::uint16_t>(
            t[15][(crc >> 8) ^ p[i]] ^ t[14][(crc & 0xFFu) ^ p[i + 1]] ^ t[13][p[i + 2]] ^ t[12][p[i + 3]]
            ^ t[11][p[i + 4]] ^ t[10][p[i + 5]] ^ t[9][p[i + 6]] ^ t[8][p[i + 7]] ^ t[7][p[i + 8]] ^ t[6][p[i + 9]]
            ^ t[5][p[i + 10]] ^ t[4][p[i + 11]] ^ t[3][p[i + 12]] ^ t[2][p[i + 13]] ^ t[1][p[i + 14]] ^ t[0][p[i + 15]]);
    for (; i + 4 <= n; i += 4)
        crc = static_cast<std::uint16_t>(t[3][(crc >> 8) ^ p[i]] ^ t[2][(crc & 0xFFu) ^ p[i + 1]] ^ t[1][p[i + 2]]
                                         ^ t[0][p[i + 3]]);
    for (; i < n; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ p[i]) & 0xFFu]);
    return crc;
}

#ifdef GANTREL_XMODEM_CRC_CLMUL

// Carry-less multiplication: the bytes are a polynomial over GF(2), the first byte's top bit
// the highest term, and the CRC of a message M is M(x) * x^16 mod P(x), P = x^16 + 0x1021.
// A 16-byte lane, byte-reversed into a 128-bit value H * x^64 + L, contributes
// H * (x^(e + 64) mod P) + L * (x^e mod P), e = 16 plus the bits that follow the lane; the sum
// (below x^80) is reduced with a Barrett step.

// x^e mod P.
constexpr std::uint64_t xPowerModP(unsigned e)
{
    std::uint32_t r = 1;
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        if (r & 0x10000u)
            r ^= 0x11021u;
    }
    return r;
}

// floor(x^80 / P) without its x^64 term (the Barrett constant), by long division: `window`
// holds the dividend's terms from x^degree down to x^(degree - 16).
constexpr std::uint64_t barrettConstant()
{
    std::uint32_t window = 0x10000u;
    std::uint64_t quotient = 0;
    for (int degree = 80; degree >= 16; --degree) {
        if (window & 0x10000u) {
            window ^= 0x11021u;
            if (degree < 80)
                quotient |= std::uint64_t{1} << (degree - 16);
        }
        window <<= 1;
    }
    return quotient;
}

constexpr long long kBarrett = static_cast<long long>(barrettConstant());
// Factors of a 32-byte step's first and second lane (high half, low half); a 16-byte step uses
// the second.
constexpr long long kFirstHigh = static_cast<long long>(xPowerModP(208));
constexpr long long kFirstLow = static_cast<long long>(xPowerModP(144));
constexpr long long kSecondHigh = static_cast<long long>(xPowerModP(80));
constexpr long long kSecondLow = static_cast<long long>(xPowerModP(16));

// R (below x^80) mod P: with T = R / x^16, the quotient R / P is T * floor(x^80 / P) / x^64.
__attribute__((target("pclmul,ssse3"))) inline std::uint16_t barrettReduce(__m128i r) noexcept
{
    const __m128i constants = _mm_set_epi64x(0x1021, kBarrett);
    const __m128i t = _mm_srli_si128(r, 2);
    const __m128i product = _mm_clmulepi64_si128(t, constants, 0x00);
    const __m128i quotient = _mm_xor_si128(t, _mm_srli_si128(product, 8));
    const __m128i back = _mm_clmulepi64_si128(quotient, constants, 0x10);
    return static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_xor_si128(r, back)));
}

// A 16-byte lane byte-reversed: its first byte in the top bits.
__attribute__((target("pclmul,ssse3"))) inline __m128i crcLane(const std::uint8_t* at) noexcept
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

// The register goes into the top 16 bits of a step's first lane.
__attribute__((target("pclmul,ssse3"))) inline __m128i withRegister(__m128i lane, std::uint16_t crc) noexcept
{
    return _mm_xor_si128(lane, _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
}

__attribute__((target("pclmul,ssse3"))) std::uint16_t carrylessSteps(const std::uint8_t* p, std::size_t n) noexcept
{
    const __m128i first = _mm_set_epi64x(kFirstHigh, kFirstLow);
    const __m128i second = _mm_set_epi64x(kSecondHigh, kSecondLow);
    std::uint16_t crc = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m128i a = withRegister(crcLane(p + i), crc);
        const __m128i b = crcLane(p + i + 16);
        crc = barrettReduce(
            _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, first, 0x00), _mm_clmulepi64_si128(a, first, 0x11)),
                          _mm_xor_si128(_mm_clmulepi64_si128(b, second, 0x00), _mm_clmulepi64_si128(b, second, 0x11))));
    }
    if (i + 16 <= n) {
        const __m128i a = withRegister(crcLane(p + i), crc);
        crc = barrettReduce(_mm_xor_si128(_mm_clmulepi64_si128(a, second, 0x00), _mm_clmulepi64_si128(a, second, 0x11)));
        i += 16;
    }
    return i == n ? crc : tableSteps(crc, p, i, n);
}

bool hasCarrylessMultiply() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    }();
    return has;
}

#endif

std::size_t crcLength(std::span<const std::uint8_t> data, int length) noexcept
{
    return length < 1 ? 0 : std::min(data.size(), static_cast<std::size_t>(length));
}

} // namespace

int ChecksumCalculator::crcCalc(std::span<const std::uint8_t> data, int length) noexcept
{
#ifdef GANTREL_XMODEM_CRC_CLMUL
    if (hasCarrylessMultiply())
        return carrylessSteps(data.data(), crcLength(data, length));
#endif
    return crcCalcWithTables(data, length);
}

int ChecksumCalculator::crcCalcWithTables(std::span<const std::uint8_t> data, int length) noexcept
{
    return tableSteps(0, data.data(), 0, crcLength(data, length));
}

} // namespace gantrel::connectivity::xmodem
