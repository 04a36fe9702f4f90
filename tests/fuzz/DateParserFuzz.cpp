// Date texts typed by a person, and patterns given from outside, in a fixed zone and century
// window so that runs repeat.
// fuzz-links: gantrel_utility
#include "utility/DateParser.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

using gantrel::utility::DateParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    static const QDateTime reference = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)DateParser::parse(text, zone, reference);
    // The text split at its first tab: pattern, then the text it is read with.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        (void)DateParser::parseWithPattern(text.mid(tab + 1), text.left(tab), zone, reference);
    return 0;
}
