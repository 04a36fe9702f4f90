#include "basic/controllers/LogCsv.h"

#include "utility/CsvField.h"

namespace gantrel::basic::controllers {

QString LogCsv::field(const QString& text)
{
    return utility::CsvField::quote(text);
}

QByteArray LogCsv::toAscii(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character, one "?"
        out.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    }
    return out;
}

void LogCsv::appendLine(QString& text, QStringList fields)
{
    for (QString& f : fields)
        f = field(f);
    text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace gantrel::basic::controllers
