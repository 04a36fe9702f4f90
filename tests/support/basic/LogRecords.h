/*
 * Builds event-log records byte by byte, so a test controls each stored field. recordBytes lays
 * out 32 bytes with the low byte first, and record parses such bytes into a Log. sectorImage joins
 * byte records, not Log objects, into one block.
 */
#pragma once
// Hand-built Quorra event-log records (first layout, no check value) for the page's suites.
#include "quorra/eventlog/Log.h"
#include "quorra/eventlog/LogVersion.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace gantrel::test::logrecords {

// code: the logged 32-bit code (0x601100 reads "601100"); slotValues: the six raw two-byte values.
inline std::vector<std::uint8_t> recordBytes(std::uint32_t code, std::uint32_t seconds, int millis, bool active,
                                             std::array<std::uint16_t, 6> slotValues = {}, std::uint8_t hwVersion = 3,
                                             std::uint8_t status = 1, bool bootloader = false)
{
    std::vector<std::uint8_t> b(32, 0);
    const auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le32(0, code);
    le32(4, seconds);
    // The milliseconds are ten bits over two bytes: the low two sit in bits 6 and 7 beside the
    // active flag, the upper eight fill the next byte. With 503 and active, byte 8 is 0xC1 and
    // byte 9 is 0x7D.
    b[8] = static_cast<std::uint8_t>((active ? 1 : 0) | ((millis & 0x3) << 6));
    b[9] = static_cast<std::uint8_t>((millis >> 2) & 0xFF);
    le32(10, static_cast<std::uint32_t>(::gantrel::quorra::eventlog::LogVersions::V1_START));
    le32(14, 0x01020380);
    b[18] = hwVersion;
    // Only seven bits of the status are kept, since bit 7 carries the bootloader flag.
    b[19] = static_cast<std::uint8_t>((status & 0x7F) | (bootloader ? 0x80 : 0));
    for (std::size_t i = 0; i < 6; ++i) {
        // Slot 0 starts at byte 20 and slot 5 ends at byte 31, the last of the record. A value of
        // 0x1234 is stored as 0x34, 0x12.
        b[20 + 2 * i] = static_cast<std::uint8_t>(slotValues[i]);
        b[21 + 2 * i] = static_cast<std::uint8_t>(slotValues[i] >> 8);
    }
    return b;
}

inline ::gantrel::quorra::eventlog::Log record(std::uint32_t code, std::uint32_t seconds, int millis, bool active,
                                               std::array<std::uint16_t, 6> slotValues = {}, std::uint8_t hwVersion = 3,
                                               std::uint8_t status = 1, bool bootloader = false)
{
    const auto b = recordBytes(code, seconds, millis, active, slotValues, hwVersion, status, bootloader);
    return ::gantrel::quorra::eventlog::Log(std::span<const std::uint8_t>(b.data(), b.size()));
}

// A sector image for the simulated event log: a 32-byte header, then the records.
inline QByteArray sectorImage(const std::vector<std::vector<std::uint8_t>>& records)
{
    QByteArray image(32, '\0');
    for (const auto& r : records)
        image.append(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
    return image;
}

} // namespace gantrel::test::logrecords
