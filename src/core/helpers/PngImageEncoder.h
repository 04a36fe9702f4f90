#pragma once
// Turns an in-memory image into the bytes of a PNG file: 8-bit non-premultiplied RGBA, no row
// filtering, a zlib stream of stored (uncompressed) deflate blocks in a single IDAT chunk.
// One encoder per image, used by one thread.
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>

namespace gantrel::core::helpers {

class PngImageEncoder
{
public:
    // A null image counts as no image.
    explicit PngImageEncoder(QImage image);

    // The PNG file's bytes; no value when there is no image or the image data could not be
    // written (the reason goes to standard error).
    std::optional<QByteArray> encodePng();

private:
    void outHeader();
    bool outImageData();
    void outEnd();
    // Writes a chunk: big-endian length, type, data, CRC-32 of type and data.
    void outChunk(const char (&type)[5], const char *data, qsizetype length);

    // Copies bytes in at a position, growing the output as needed; returns the position after
    // them.
    qsizetype writeBytesArray(const char *bytes, qsizetype count, qsizetype position);
    // A 32-bit number as four bytes, most significant first.
    qsizetype writeInt32(std::uint32_t value, qsizetype position);

    QImage m_image;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    qsizetype m_endPosition = 0;
};

} // namespace gantrel::core::helpers
