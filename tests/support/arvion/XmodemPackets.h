#pragma once
// The unit's side of the XMODEM-style link for tests: 37-byte block packets and one-byte
// control reports, built independently of the link's own sender.
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "connectivity/xmodem/XmodemModel.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace gantrel::test::arvion {

class XmodemPackets
{
public:
    using Link = connectivity::xmodem::XmodemModel;

    // A one-byte report; made once per byte value, so handing one out allocates nothing.
    static QByteArray one(std::uint8_t control)
    {
        static const std::array<QByteArray, 256> reports = [] {
            std::array<QByteArray, 256> all;
            for (int i = 0; i < 256; ++i)
                all[static_cast<std::size_t>(i)] = QByteArray(1, static_cast<char>(i));
            return all;
        }();
        return reports[control];
    }

    static int crcOf(const QByteArray& data)
    {
        return crcOf(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    }
    static int crcOf(const std::uint8_t* data, std::size_t size)
    {
        return connectivity::xmodem::ChecksumCalculator::crcCalc(std::span<const std::uint8_t>(data, size),
                                                                 static_cast<int>(size));
    }

    // A block packet: SOH, number, its complement, 32 data bytes (padded with 0xFF), CRC high
    // and low. The flags spoil the complement or the CRC.
    static QByteArray packet(std::uint8_t number, const QByteArray& data, bool badComplement = false, bool badCrc = false)
    {
        return packet(number, reinterpret_cast<const std::uint8_t*>(data.constData()),
                      static_cast<std::size_t>(data.size()), badComplement, badCrc);
    }
    // The same from the first `size` bytes at `data` (at most 32 are taken).
    static QByteArray packet(std::uint8_t number, const std::uint8_t* data, std::size_t size,
                             bool badComplement = false, bool badCrc = false)
    {
        QByteArray p(static_cast<qsizetype>(Link::kPacketSize), '\xFF');
        auto* bytes = reinterpret_cast<std::uint8_t*>(p.data());
        bytes[0] = Link::SOH;
        bytes[1] = number;
        bytes[2] = badComplement ? 0x00 : static_cast<std::uint8_t>(0xFF - number);
        std::copy_n(data, std::min(size, Link::kBlockSize), bytes + 3);
        const int crc = crcOf(bytes + 3, Link::kBlockSize) ^ (badCrc ? 1 : 0);
        bytes[35] = static_cast<std::uint8_t>(crc >> 8);
        bytes[36] = static_cast<std::uint8_t>(crc & 0xFF);
        return p;
    }

    // Whether a 37-byte packet carries `number`, its complement and a good CRC.
    static bool isGood(const QByteArray& p, std::uint8_t number)
    {
        if (p.size() < static_cast<qsizetype>(Link::kPacketSize))
            return false;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.constData());
        if (bytes[0] != Link::SOH || bytes[1] != number || static_cast<std::uint8_t>(bytes[1] + bytes[2]) != 0xFF)
            return false;
        return crcOf(bytes + 3, Link::kBlockSize) == (bytes[35] << 8 | bytes[36]);
    }
};

} // namespace gantrel::test::arvion
