#include "core/helpers/riding_behaviour/StoredProfileText.h"

#include <QByteArray>

#include <limits>

namespace gantrel::core::helpers::riding_behaviour {

QString StoredProfileText::escapeName(const QString& name)
{
    QString out = name;
    return out.replace(QLatin1String(":"), QLatin1String("\\:"));
}

QString StoredProfileText::unescapeName(const QString& escaped)
{
    QString out = escaped;
    return out.replace(QLatin1String("\\:"), QLatin1String(":"));
}

QString StoredProfileText::encode(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const char32_t cp : text.toUcs4())
        ascii.append(cp < 0x80 ? static_cast<char>(cp) : '?');
    return QString::fromLatin1(ascii.toBase64());
}

std::optional<QString> StoredProfileText::decode(const QString& value)
{
    QByteArray raw = value.toLatin1();
    for (const QChar c : value) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    // A last group of one character carries no whole byte and is not Base64.
    qsizetype unpadded = raw.size();
    while (unpadded > 0 && raw.at(unpadded - 1) == '=')
        --unpadded;
    if (unpadded % 4 == 1)
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    QString text;
    text.reserve(result.decoded.size());
    for (const char b : result.decoded) {
        const auto u = static_cast<unsigned char>(b);
        text.append(u < 0x80 ? QChar(u) : QChar(0xFFFD));
    }
    return text;
}

QStringList StoredProfileText::split(const QString& text, const QString& separator)
{
    QStringList pieces = text.split(separator, Qt::KeepEmptyParts);
    while (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    if (pieces.size() == 1 && pieces.first().isEmpty() && !text.isEmpty())
        pieces.clear();
    return pieces;
}

std::optional<std::int32_t> StoredProfileText::parseInt(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<StoredProfileText::Parsed> StoredProfileText::parse(const QString& value)
{
    const std::optional<QString> text = decode(value);
    if (!text)
        return std::nullopt;
    const QStringList pieces = split(*text, QStringLiteral(":m:"));
    if (pieces.size() < 4)
        return std::nullopt;
    Parsed parsed;
    parsed.name = unescapeName(pieces.at(0));
    for (int mode = 0; mode < 3; ++mode) {
        const QStringList parts = split(pieces.at(mode + 1), QStringLiteral(":"));
        if (parts.size() < 3)
            return std::nullopt;
        for (int k = 0; k < 3; ++k) {
            const std::optional<std::int32_t> n = parseInt(parts.at(k));
            if (!n)
                return std::nullopt;
            parsed.modes[static_cast<std::size_t>(mode)][static_cast<std::size_t>(k)] = *n;
        }
    }
    return parsed;
}

} // namespace gantrel::core::helpers::riding_behaviour
