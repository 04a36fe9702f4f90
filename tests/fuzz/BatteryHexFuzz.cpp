// Any bytes as a battery firmware text: the conversion either refuses them or gives the count of
// non-empty lines followed by each line's hex pairs after its record mark, as QByteArray::fromHex
// reads them; nothing is read past the text.
// fuzz-links: gantrel_arvion
#include "arvion/torvel/usb/USBCommunicator.h"
#include "fuzz/SilentConsole.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto image = gantrel::arvion::torvel::usb::USBCommunicator::batteryHEX2Bytes(file);

    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]*$"));
    QByteArray expected;
    int count = 0;
    bool valid = true;
    for (const QString& raw : QString::fromLocal8Bit(file).split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        ++count;
        const QString digits = line.mid(1);
        if (!hexDigits.match(digits).hasMatch())
            valid = false;
        expected += QByteArray::fromHex(digits.left(digits.size() & ~qsizetype(1)).toLatin1());
    }
    valid = valid && count > 0 && count <= 0xFFFF;
    if (image.has_value() != valid)
        std::abort();
    if (!image)
        return 0;
    if (image->size() != expected.size() + 2 || static_cast<std::uint8_t>(image->at(0)) != (count & 0xFF)
        || static_cast<std::uint8_t>(image->at(1)) != (count >> 8) || image->mid(2) != expected)
        std::abort();
    return 0;
}
