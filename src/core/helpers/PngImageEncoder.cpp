#include "core/helpers/PngImageEncoder.h"
#include "utility/OutputConsole.h"

#include <QRgb>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace gantrel::core::helpers {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kBytesPerPixel = 4;
// Rows are fetched and compressed in batches whose scan lines stay near this many bytes.
constexpr std::int64_t kBatchBudget = 32767;
// The deflate output is drained through a buffer of this size.
constexpr std::size_t kDeflateBufferSize = 512;
constexpr qsizetype kInitialStreamCapacity = 1024;
// Largest chunk length the PNG format allows.
constexpr qsizetype kMaxChunkLength = 0x7FFFFFFF;

void reportFailure(const char *what)
{
    utility::OutputConsole::error(QStringLiteral("PNG image data could not be written: ") + QString::fromUtf8(what));
}

// Ends the deflate stream on every path out of outImageData.
class DeflateStream
{
public:
    DeflateStream() { m_result = m_init = deflateInit(&m_stream, 0); }
    ~DeflateStream()
    {
        if (m_init == Z_OK)
            deflateEnd(&m_stream);
    }
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    bool isOpen() const { return m_init == Z_OK; }
    const char *error() const { return m_stream.msg ? m_stream.msg : zError(m_result); }

    // Feeds bytes, draining the output through the small buffer until all input is taken.
    bool write(const std::uint8_t *data, std::size_t length, QByteArray &out)
    {
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = static_cast<uInt>(length);
        while (m_stream.avail_in > 0) {
            if (!drain(Z_NO_FLUSH, out))
                return false;
        }
        return true;
    }

    bool finish(QByteArray &out)
    {
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        while (m_result != Z_STREAM_END) {
            if (!drain(Z_FINISH, out))
                return false;
        }
        return true;
    }

private:
    bool drain(int flush, QByteArray &out)
    {
        std::array<Bytef, kDeflateBufferSize> buffer;
        m_stream.next_out = buffer.data();
        m_stream.avail_out = static_cast<uInt>(buffer.size());
        m_result = deflate(&m_stream, flush);
        const auto produced = static_cast<qsizetype>(buffer.size() - m_stream.avail_out);
        // A buffer error with nothing produced means no progress is possible.
        if (m_result != Z_OK && m_result != Z_STREAM_END && !(m_result == Z_BUF_ERROR && produced > 0))
            return false;
        out.append(reinterpret_cast<const char *>(buffer.data()), produced);
        return true;
    }

    z_stream m_stream{};
    int m_init = Z_OK;
    int m_result = Z_OK;
};

void putRgba(std::uint8_t *out, QRgb argb)
{
    out[0] = static_cast<std::uint8_t>(qRed(argb));
    out[1] = static_cast<std::uint8_t>(qGreen(argb));
    out[2] = static_cast<std::uint8_t>(qBlue(argb));
    out[3] = static_cast<std::uint8_t>(qAlpha(argb));
}

// Builds the scan lines of rows [y0, y0 + rows): filter byte 0, then R G B A per pixel, from
// the image's non-premultiplied ARGB values.
void buildScanLines(const QImage &image, int width, int y0, int rows, std::uint8_t *out)
{
    const qsizetype rowBytes = 1 + static_cast<qsizetype>(width) * kBytesPerPixel;
    const QImage::Format format = image.format();
    const bool direct = format == QImage::Format_ARGB32 || format == QImage::Format_RGB32
                        || format == QImage::Format_ARGB32_Premultiplied;
    QImage converted;
    if (!direct)
        converted = image.copy(0, y0, width, rows).convertToFormat(QImage::Format_ARGB32);

    for (int r = 0; r < rows; ++r) {
        std::uint8_t *line = out + r * rowBytes;
        line[0] = 0; // filter type None
        std::uint8_t *pixel = line + 1;
        const auto *src = reinterpret_cast<const QRgb *>(direct ? image.constScanLine(y0 + r)
                                                                : converted.constScanLine(r));
        if (format == QImage::Format_ARGB32_Premultiplied) {
            for (int x = 0; x < width; ++x, pixel += kBytesPerPixel)
                putRgba(pixel, qUnpremultiply(src[x]));
        } else if (format == QImage::Format_RGB32) {
            for (int x = 0; x < width; ++x, pixel += kBytesPerPixel)
                putRgba(pixel, src[x] | 0xFF000000u);
        } else {
            for (int x = 0; x < width; ++x, pixel += kBytesPerPixel)
                putRgba(pixel, src[x]);
        }
    }
}

} // namespace

PngImageEncoder::PngImageEncoder(QImage image) : m_image(std::move(image)) {}

std::optional<QByteArray> PngImageEncoder::encodePng()
{
    if (m_image.isNull())
        return std::nullopt;

    m_width = m_image.width();
    m_height = m_image.height();
    const qsizetype initial = (static_cast<qsizetype>(m_width) + 1) * m_height * 3 + 200;
    m_buffer = QByteArray(initial, Qt::Uninitialized);
    m_position = 0;
    m_endPosition = 0;

    m_position = writeBytesArray(reinterpret_cast<const char *>(kSignature.data()),
                                 static_cast<qsizetype>(kSignature.size()), m_position);
    outHeader();
    if (!outImageData()) {
        m_buffer.clear();
        return std::nullopt;
    }
    outEnd();
    QByteArray result(m_buffer.constData(), m_endPosition);
    m_buffer.clear();
    return result;
}

void PngImageEncoder::outHeader()
{
    std::array<char, 13> data{};
    auto put32 = [&data](std::size_t at, std::uint32_t v) {
        data[at] = static_cast<char>(v >> 24);
        data[at + 1] = static_cast<char>(v >> 16);
        data[at + 2] = static_cast<char>(v >> 8);
        data[at + 3] = static_cast<char>(v);
    };
    put32(0, static_cast<std::uint32_t>(m_width));
    put32(4, static_cast<std::uint32_t>(m_height));
    data[8] = 8;  // bit depth
    data[9] = 6;  // colour type: truecolour with alpha
    data[10] = 0; // compression method
    data[11] = 0; // filter method
    data[12] = 0; // interlace method
    outChunk("IHDR", data.data(), static_cast<qsizetype>(data.size()));
}

bool PngImageEncoder::outImageData()
{
    DeflateStream stream;
    if (!stream.isOpen()) {
        reportFailure(stream.error());
        return false;
    }
    QByteArray compressed;
    compressed.reserve(kInitialStreamCapacity);

    if (m_height > 0) {
        if (m_width <= 0) {
            reportFailure("an image without columns has no scan lines");
            return false;
        }
        const std::int64_t perBatch = std::max<std::int64_t>(1, kBatchBudget / (static_cast<std::int64_t>(m_width) * 5));
        const qsizetype rowBytes = 1 + static_cast<qsizetype>(m_width) * kBytesPerPixel;
        const auto batchRows = static_cast<int>(std::min<std::int64_t>(perBatch, m_height));
        std::vector<std::uint8_t> scanLines(static_cast<std::size_t>(rowBytes * batchRows));

        for (int y = 0; y < m_height;) {
            const int rows = std::min(batchRows, m_height - y);
            buildScanLines(m_image, m_width, y, rows, scanLines.data());
            if (!stream.write(scanLines.data(), static_cast<std::size_t>(rowBytes * rows), compressed)) {
                reportFailure(stream.error());
                return false;
            }
            y += rows;
        }
    }
    if (!stream.finish(compressed)) {
        reportFailure(stream.error());
        return false;
    }
    if (compressed.size() > kMaxChunkLength) {
        reportFailure("the image data is larger than one PNG chunk can hold");
        return false;
    }
    outChunk("IDAT", compressed.constData(), compressed.size());
    return true;
}

void PngImageEncoder::outEnd()
{
    outChunk("IEND", nullptr, 0);
}

void PngImageEncoder::outChunk(const char (&type)[5], const char *data, qsizetype length)
{
    m_position = writeInt32(static_cast<std::uint32_t>(length), m_position);
    m_position = writeBytesArray(type, 4, m_position);
    if (length > 0)
        m_position = writeBytesArray(data, length, m_position);
    uLong crc = crc32_z(0L, reinterpret_cast<const Bytef *>(type), 4);
    if (length > 0)
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), static_cast<z_size_t>(length));
    m_position = writeInt32(static_cast<std::uint32_t>(crc), m_position);
}

qsizetype PngImageEncoder::writeBytesArray(const char *bytes, qsizetype count, qsizetype position)
{
    const qsizetype end = position + count;
    m_endPosition = std::max(m_endPosition, end);
    if (end > m_buffer.size())
        m_buffer.resize(m_buffer.size() + std::max<qsizetype>(1000, count));
    std::copy_n(bytes, count, m_buffer.data() + position);
    return end;
}

qsizetype PngImageEncoder::writeInt32(std::uint32_t value, qsizetype position)
{
    const std::array<char, 4> bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                    static_cast<char>(value >> 8), static_cast<char>(value)};
    return writeBytesArray(bytes.data(), 4, position);
}

} // namespace gantrel::core::helpers
