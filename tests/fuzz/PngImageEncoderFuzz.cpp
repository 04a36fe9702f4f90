// The PNG writer over images of outside size, format and pixels: the first bytes give width,
// height and format, the rest fills the pixels. The output is checked for its signature and
// chunk lengths.
// fuzz-links: gantrel_core_helpers
#include "core/helpers/PngImageEncoder.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>

using gantrel::core::helpers::PngImageEncoder;

namespace {

std::uint32_t be32(const QByteArray &b, qsizetype at)
{
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16)
           | (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const QImage::Format formats[] = {QImage::Format_ARGB32,   QImage::Format_RGB32,
                                             QImage::Format_RGB888,   QImage::Format_Grayscale8,
                                             QImage::Format_Indexed8, QImage::Format_ARGB32_Premultiplied,
                                             QImage::Format_Mono};
    const int width = data[0] % 97;
    const int height = data[1] % 97;
    const QImage::Format format = formats[data[2] % (sizeof formats / sizeof formats[0])];
    QImage image(width, height, format);
    if (!image.isNull()) {
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
            image.setColorCount(format == QImage::Format_Mono ? 2 : 256);
            for (int i = 0; i < image.colorCount(); ++i)
                image.setColor(i, qRgba(i, 255 - i, i * 7, i * 3));
        }
        const std::size_t room = static_cast<std::size_t>(image.sizeInBytes());
        std::memset(image.bits(), 0, room);
        std::memcpy(image.bits(), data + 3, size - 3 < room ? size - 3 : room);
    }
    const auto png = PngImageEncoder(image).encodePng();
    if (!png)
        return 0;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (png->size() < 8 || std::memcmp(png->constData(), signature, 8) != 0)
        __builtin_trap();
    // Chunks tile the file exactly: length, type, data, CRC.
    qsizetype at = 8;
    while (at < png->size()) {
        if (png->size() - at < 12)
            __builtin_trap();
        const std::uint32_t length = be32(*png, at);
        if (length > static_cast<std::uint32_t>(png->size() - at - 12))
            __builtin_trap();
        at += 12 + static_cast<qsizetype>(length);
    }
    return 0;
}
