#pragma once
// Plain ZIP archives (deflated entries, no encryption) built in memory for the tests of the
// unpacking caps: an entry of many zero bytes costs about a thousandth of its size stored, is
// deflated (run-length, fast on zeros) without ever being held whole, and its headers may declare
// another size than the one it inflates to.
#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::test {

struct ZipBombEntry
{
    QString name;
    QByteArray content;                          // the entry's first bytes
    std::uint64_t zeros = 0;                     // followed by this many zero bytes
    std::optional<std::uint32_t> declaredSize{}; // the size its headers state; nothing: the true one
};

namespace detail {

inline void putLe(QByteArray& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct DeflatedEntry
{
    QByteArray stored;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

inline DeflatedEntry deflateEntry(const ZipBombEntry& entry)
{
    DeflatedEntry result;
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_RLE) != Z_OK)
        return result;
    static const QByteArray zeroBlock(256 * 1024, '\0');
    char out[64 * 1024];
    uLong crc = crc32(0, nullptr, 0);
    const auto feed = [&](const char* data, std::size_t length, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = static_cast<uInt>(length);
        if (length > 0) // a null buffer would reset the sum
            crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length));
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out);
            zs.avail_out = sizeof out;
            deflate(&zs, flush);
            result.stored.append(out, static_cast<qsizetype>(sizeof out - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    feed(entry.content.constData(), static_cast<std::size_t>(entry.content.size()), Z_NO_FLUSH);
    for (std::uint64_t left = entry.zeros; left > 0;) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeroBlock.size()));
        feed(zeroBlock.constData(), chunk, Z_NO_FLUSH);
        left -= chunk;
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    result.crc = static_cast<std::uint32_t>(crc);
    result.size = static_cast<std::uint64_t>(entry.content.size()) + entry.zeros;
    return result;
}

} // namespace detail

// The archive of the entries, in their order (each under 4 GiB: no ZIP64 records).
inline QByteArray zipBomb(const std::vector<ZipBombEntry>& entries)
{
    using detail::putLe;
    QByteArray archive;
    QByteArray directory;
    for (const ZipBombEntry& entry : entries) {
        const detail::DeflatedEntry deflated = detail::deflateEntry(entry);
        const QByteArray name = entry.name.toUtf8();
        const std::uint64_t declared = entry.declaredSize ? *entry.declaredSize : deflated.size;
        const auto common = [&](QByteArray& out) {
            putLe(out, 20, 2);   // version needed
            putLe(out, 0, 2);    // flags
            putLe(out, 8, 2);    // deflated
            putLe(out, 0, 2);    // time
            putLe(out, 0x21, 2); // date: 1980-01-01
            putLe(out, deflated.crc, 4);
            putLe(out, static_cast<std::uint64_t>(deflated.stored.size()), 4);
            putLe(out, declared, 4);
            putLe(out, static_cast<std::uint64_t>(name.size()), 2);
            putLe(out, 0, 2); // extra field length
        };
        const std::uint64_t offset = static_cast<std::uint64_t>(archive.size());
        putLe(archive, 0x04034b50, 4);
        common(archive);
        archive += name;
        archive += deflated.stored;

        putLe(directory, 0x02014b50, 4);
        putLe(directory, 20, 2); // made by
        common(directory);
        putLe(directory, 0, 2); // comment length
        putLe(directory, 0, 2); // disk
        putLe(directory, 0, 2); // internal attributes
        putLe(directory, 0, 4); // external attributes
        putLe(directory, offset, 4);
        directory += name;
    }
    const std::uint64_t directoryOffset = static_cast<std::uint64_t>(archive.size());
    archive += directory;
    putLe(archive, 0x06054b50, 4);
    putLe(archive, 0, 2);
    putLe(archive, 0, 2);
    putLe(archive, entries.size(), 2);
    putLe(archive, entries.size(), 2);
    putLe(archive, static_cast<std::uint64_t>(directory.size()), 4);
    putLe(archive, directoryOffset, 4);
    putLe(archive, 0, 2);
    return archive;
}

} // namespace gantrel::test
