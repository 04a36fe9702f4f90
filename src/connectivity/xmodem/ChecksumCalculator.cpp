#include "connectivity/xmodem/ChecksumCalculator.h"

#include <algorithm>

namespace gantrel::connectivity::xmodem {

int ChecksumCalculator::crcCalc(std::span<const std::uint8_t> data, int length) noexcept
{
    if (length < 1)
        return 0;
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(length));
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Byte-wise form without a table.
        crc = static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
        crc ^= data[i];
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) >> 4);
        crc ^= static_cast<std::uint16_t>(crc << 12);
        crc ^= static_cast<std::uint16_t>((crc & 0xFF) << 5);
    }
    return crc;
}

} // namespace gantrel::connectivity::xmodem
