#pragma once
// The unit's side of the XMODEM-style link for tests: 37-byte block packets and one-byte
// control reports, built independently of the link's own sender.
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "connectivity/xmodem/XmodemModel.h"

#include <QByteArray>

#include <cstdint>
#include <span>

namespace gantrel::test::arvion {

class XmodemPackets
{
public:
    using Link = connectivity::xmodem::XmodemModel;

    static QByteArray one(std::uint8_t control) { return QByteArray(1, static_cast<char>(control)); }

    static int crcOf(const QByteArray& data)
    {
        return connectivity::xmodem::ChecksumCalculator::crcCalc(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                          static_cast<std::size_t>(data.size())),
            static_cast<int>(data.size()));
    }

    // A block packet: SOH, number, its complement, 32 data bytes (padded with 0xFF), CRC high
    // and low. The flags spoil the complement or the CRC.
    static QByteArray packet(std::uint8_t number, const QByteArray& data, bool badComplement = false,
                             bool badCrc = false)
    {
        QByteArray p;
        p.append(static_cast<char>(Link::SOH));
        p.append(static_cast<char>(number));
        p.append(static_cast<char>(badComplement ? 0x00 : 0xFF - number));
        p.append(data.leftJustified(static_cast<qsizetype>(Link::kBlockSize), '\xFF', true));
        const int crc = crcOf(p.mid(3, static_cast<qsizetype>(Link::kBlockSize))) ^ (badCrc ? 1 : 0);
        p.append(static_cast<char>(crc >> 8));
        p.append(static_cast<char>(crc & 0xFF));
        return p;
    }

    // Whether a 37-byte packet carries `number`, its complement and a good CRC.
    static bool isGood(const QByteArray& p, std::uint8_t number)
    {
        if (p.size() < static_cast<qsizetype>(Link::kPacketSize))
            return false;
        const auto at = [&](int i) { return static_cast<std::uint8_t>(p.at(i)); };
        if (at(0) != Link::SOH || at(1) != number || static_cast<std::uint8_t>(at(1) + at(2)) != 0xFF)
            return false;
        return crcOf(p.mid(3, static_cast<qsizetype>(Link::kBlockSize))) == (at(35) << 8 | at(36));
    }
};

} // namespace gantrel::test::arvion
