/*
 * Compares the bytes of encoded PNG files with what the PNG and zlib formats prescribe, and has
 * independent readers confirm them. Most tests build a small QImage and hand it to the fixture,
 * which encodes it, runs pngcheck and a Python script on the written files, decodes the result
 * with Qt and returns the bytes. Tests that look closer split those bytes into chunks and compare
 * single fields or scan lines with values worked out by hand. Both external programs must be
 * installed, or the checks fail.
 */
#include "core/helpers/PngImageEncoder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

using gantrel::core::helpers::PngImageEncoder;

namespace {

// The CRC is kept as stored in the file; splitting does not recompute it.
struct Chunk
{
    QByteArray type;
    QByteArray data;
    quint32 crc;
};

// Splits a PNG file after its signature into chunks (checks only the framing).
QList<Chunk> chunksOf(const QByteArray &png)
{
    QList<Chunk> chunks;
    qsizetype pos = 8;
    // Each chunk costs 12 bytes besides its data: length, type and CRC of 4 bytes each. For the
    // one-pixel file pos goes from 8 to 33 (13 data bytes), 61 (16) and 73 (0).
    while (pos + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
        Chunk c{png.mid(pos + 4, 4), png.mid(pos + 8, length),
                qFromBigEndian<quint32>(png.constData() + pos + 8 + length)};
        chunks.append(c);
        pos += 12 + length;
    }
    EXPECT_EQ(pos, png.size());
    return chunks;
}

// The scan lines a PNG of this image holds: per row filter byte 0, then R G B A per pixel,
// from the image's non-premultiplied colours.
QByteArray expectedScanLines(const QImage &image)
{
    // Converting first undoes premultiplication and gives formats without alpha the value 255, so
    // the loop can treat all sources alike.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray raw;
    for (int y = 0; y < argb.height(); ++y) {
        raw.append('\0');
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // The channels are appended one by one because a QRgb is a 32-bit number 0xAARRGGBB,
            // whose bytes in memory do not lie in the R G B A order that PNG needs.
            raw.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
        }
    }
    return raw;
}

// The fixed seed gives the same pixels on every run. Alpha is random too, since each pixel takes a
// full 32-bit value.
QImage randomImage(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate();
    }
    return image;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The local QFile closes on return, so buffered bytes are written out before another program
    // opens the path.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An exit code of -1 stands for a program that did not start, did not end in time or crashed, so
// comparing with 0 covers these cases too.
struct PeerResult
{
    int exitCode;
    QString output;
};

PeerResult run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // tool ends here as well.
    if (!process.waitForFinished(60000))
        return {-1, QStringLiteral("did not finish")};
    // The exit code means something only after a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

class PngImageEncoderTest : public testing::Test
{
protected:
    // Encodes the image, writes it out and has pngcheck and the Python zlib reader check it.
    QByteArray encodeAndCheck(const QImage &image, const QString &name)
    {
        const std::optional<QByteArray> png = PngImageEncoder(image).encodePng();
        EXPECT_TRUE(png.has_value());
        if (!png)
            return {};
        const QString pngPath = m_dir.filePath(name + QStringLiteral(".png"));
        const QString rawPath = m_dir.filePath(name + QStringLiteral(".raw"));
        EXPECT_TRUE(writeFile(pngPath, *png));
        // The reference scan lines are computed here from the source image, independently of the
        // encoder, and passed to the script beside the PNG.
        EXPECT_TRUE(writeFile(rawPath, expectedScanLines(image)));

        const PeerResult check = run(QStringLiteral("pngcheck"), {QStringLiteral("-v"), pngPath});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(check.output.contains(QStringLiteral("No errors detected"))) << check.output.toStdString();

        const PeerResult inflate =
            run(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/core/helpers/peers/png_idat_check.py"), pngPath, rawPath});
        EXPECT_EQ(inflate.exitCode, 0) << inflate.output.toStdString();
        // Only the start of the output is compared, so the script may print more after it. The
        // expected text fixes the chunk order, a single IDAT and the zlib header bytes 78 01.
        EXPECT_TRUE(inflate.output.startsWith(QStringLiteral("chunks=IHDR,IDAT,IEND width=%1 height=%2 idat=1 zlib=7801")
                                                  .arg(image.width())
                                                  .arg(image.height())))
            << inflate.output.toStdString();

        // Both sides are brought to ARGB32 because QImage's comparison also takes the format into
        // account.
        const QImage decoded = QImage::fromData(*png, "PNG");
        EXPECT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
        return *png;
    }

    // Each test gets its own fixture and so its own folder, which is removed afterwards; image
    // names need to differ only within one test.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PngImageEncoderTest, OnePixelGivesSignatureHeaderOneStoredBlockAndEnd)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x12, 0x34, 0x56, 0x78));
    const QByteArray png = encodeAndCheck(image, QStringLiteral("one"));

    EXPECT_EQ(png.left(8), QByteArray::fromHex("89504E470D0A1A0A"));
    const QList<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1, height 1, 8 bits per channel, colour type 6 (RGB with alpha), then compression,
    // filter and interlace methods, all 0.
    EXPECT_EQ(chunks[0].data, QByteArray::fromHex("00000001"
                                                  "00000001"
                                                  "08"
                                                  "06"
                                                  "00"
                                                  "00"
                                                  "00"));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // zlib header, one final stored block of five bytes, Adler-32 of 00 12 34 56 78.
    const QByteArray scanLine = QByteArray::fromHex("0012345678");
    // In the stored block 01 marks the last block, 0500 is the length 5 in little-endian order,
    // and FAFF is its complement 0xFFFA.
    QByteArray expected = QByteArray::fromHex("7801"
                                              "01"
                                              "0500"
                                              "FAFF")
                          + scanLine;
    // Adler-32 starts from 1. The low half is 1 + 0 + 18 + 52 + 86 + 120 = 277 (0x0115), the high
    // half sums the running values 1 + 19 + 71 + 157 + 277 = 525 (0x020D), giving 0x020D0115.
    const uLong adler = adler32(1L, reinterpret_cast<const Bytef *>(scanLine.constData()), 5);
    // The checksum goes in high byte first, unlike the block length above.
    expected.append(char(adler >> 24)).append(char(adler >> 16)).append(char(adler >> 8)).append(char(adler));
    EXPECT_EQ(chunks[1].data.toHex(), expected.toHex());
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.isEmpty());
    // An IEND chunk has no data, so its CRC covers the type alone and is the same in every PNG.
    EXPECT_EQ(chunks[2].crc, 0xAE426082u);
}

TEST_F(PngImageEncoderTest, LengthIsTheSumOfTheParts)
{
    const QByteArray png = encodeAndCheck(randomImage(33, 17, 7), QStringLiteral("sum"));
    const QList<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3);
    // Signature 8, IHDR 12 + 13 = 25, IDAT 12 plus its data, IEND 12.
    EXPECT_EQ(png.size(), 8 + 25 + 12 + chunks[1].data.size() + 12);
}

// A row takes 1 + 4 * width bytes. The wide image has 3 * 28001 = 84003 bytes, more than the 65535
// one stored block can hold; the narrow one has 1400 * 41 = 57400.
TEST_F(PngImageEncoderTest, WideAndNarrowImagesSpanManyRowBatches)
{
    // 7000 columns: one row per batch; 10 columns: batches of 655 rows, the last one partial.
    encodeAndCheck(randomImage(7000, 3, 1), QStringLiteral("wide"));
    encodeAndCheck(randomImage(10, 1400, 2), QStringLiteral("narrow"));
}

TEST_F(PngImageEncoderTest, PartialTransparencyKeepsStraightColoursAndAlpha)
{
    // Low alpha shows whether colours pass through premultiplication: at alpha 0 the colour 200,
    // 100, 50 would come back as black, and at alpha 1 nearly all of its precision would be gone.
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 0));
    image.setPixel(1, 0, qRgba(200, 100, 50, 1));
    image.setPixel(2, 0, qRgba(200, 100, 50, 128));
    image.setPixel(3, 0, qRgba(255, 255, 255, 255));
    const QByteArray png = encodeAndCheck(image, QStringLiteral("alpha"));

    QByteArray idat = chunksOf(png)[1].data;
    // One stored block: zlib header (2), block header (5), then the scan line.
    EXPECT_EQ(idat.mid(7, 17).toHex(), QByteArray::fromHex("00"
                                                           "C8643200"
                                                           "C8643201"
                                                           "C8643280"
                                                           "FFFFFFFF")
                                           .toHex());
}

TEST_F(PngImageEncoderTest, OtherSourceFormatsAreWrittenAsStraightRgba)
{
    // RGB32 drops the random alpha, so the expected scan lines hold 255 for each pixel.
    QImage opaque = randomImage(5, 4, 3).convertToFormat(QImage::Format_RGB32);
    encodeAndCheck(opaque, QStringLiteral("rgb32"));
    encodeAndCheck(randomImage(6, 5, 4).convertToFormat(QImage::Format_RGB888), QStringLiteral("rgb888"));

    // Premultiplied pixels are written un-premultiplied; opaque ones are exact.
    QImage premultiplied(2, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(10, 20, 30, 255)));
    premultiplied.setPixel(1, 0, qPremultiply(qRgba(0, 0, 255, 255)));
    const QByteArray png = encodeAndCheck(premultiplied, QStringLiteral("premultiplied"));
    EXPECT_EQ(chunksOf(png)[1].data.mid(7, 9).toHex(), QByteArray::fromHex("00"
                                                                           "0A141EFF"
                                                                           "0000FFFF")
                                                           .toHex());
}

TEST_F(PngImageEncoderTest, NoImageGivesNoResult)
{
    // The encoder is called directly here, because encodeAndCheck() treats a missing result as a
    // failure.
    EXPECT_FALSE(PngImageEncoder(QImage()).encodePng().has_value());
    // Qt has no image with rows but no columns (or columns but no rows): such an image is null.
    EXPECT_FALSE(PngImageEncoder(QImage(0, 5, QImage::Format_ARGB32)).encodePng().has_value());
    EXPECT_FALSE(PngImageEncoder(QImage(5, 0, QImage::Format_ARGB32)).encodePng().has_value());
}
