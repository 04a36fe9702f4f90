#pragma once
// CRC-16/XMODEM (polynomial 0x1021, initial 0, not reflected, no final xor) of the link's blocks.
#include <cstdint>
#include <span>

namespace gantrel::connectivity::xmodem {

class ChecksumCalculator
{
public:
    ChecksumCalculator() = delete;

    // Over the first `length` bytes (at most the array); 0 for a length below 1. Uses the
    // processor's carry-less multiplication where it has one, tables otherwise.
    static int crcCalc(std::span<const std::uint8_t> data, int length) noexcept;
    // The same from tables alone, as on a processor without carry-less multiplication.
    static int crcCalcWithTables(std::span<const std::uint8_t> data, int length) noexcept;
};

} // namespace gantrel::connectivity::xmodem
