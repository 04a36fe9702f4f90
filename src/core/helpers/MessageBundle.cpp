#include "core/helpers/MessageBundle.h"

#include <QFile>

namespace gantrel::core::helpers {

namespace {

// Joins continuation lines: a line ending in an odd number of backslashes goes on with the next
// line, whose leading blanks are dropped.
QStringList logicalLines(const QString& text)
{
    QStringList result;
    QString current;
    bool continuing = false;
    const QStringList physical = text.split(QLatin1Char('\n'));
    for (QString line : physical) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (continuing) {
            qsizetype i = 0;
            while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
                ++i;
            line = line.mid(i);
        } else {
            current.clear();
        }
        qsizetype slashes = 0;
        for (qsizetype i = line.size() - 1; i >= 0 && line[i] == QLatin1Char('\\'); --i)
            ++slashes;
        if (slashes % 2 == 1) {
            current += line.left(line.size() - 1);
            continuing = true;
            continue;
        }
        current += line;
        continuing = false;
        result.append(current);
    }
    if (continuing)
        result.append(current);
    return result;
}

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const QChar e = text[++i];
        switch (e.unicode()) {
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case 'f':
            out.append(QLatin1Char('\f'));
            break;
        case 'u': {
            bool ok = false;
            const ushort code = i + 4 < text.size() ? text.mid(i + 1, 4).toUShort(&ok, 16) : 0;
            if (ok) {
                out.append(QChar(code));
                i += 4;
            } else {
                out.append(e);
            }
            break;
        }
        default:
            out.append(e);
            break;
        }
    }
    return out;
}

} // namespace

std::shared_ptr<const MessageBundle> MessageBundle::parse(const QByteArray& utf8, const QString& language)
{
    auto bundle = std::make_shared<MessageBundle>();
    bundle->m_language = language;
    for (const QString& raw : logicalLines(QString::fromUtf8(utf8))) {
        QStringView line(raw);
        qsizetype start = 0;
        while (start < line.size() && line[start].isSpace())
            ++start;
        line = line.mid(start);
        if (line.isEmpty() || line[0] == QLatin1Char('#') || line[0] == QLatin1Char('!'))
            continue;
        qsizetype sep = -1;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (line[i] == QLatin1Char('=') || line[i] == QLatin1Char(':')) {
                sep = i;
                break;
            }
        }
        const QStringView key = sep < 0 ? line : line.left(sep);
        QStringView value = sep < 0 ? QStringView() : line.mid(sep + 1);
        while (!value.isEmpty() && (value[0] == QLatin1Char(' ') || value[0] == QLatin1Char('\t')))
            value = value.mid(1);
        bundle->m_texts.insert(unescape(key.trimmed()), unescape(value));
    }
    return bundle;
}

std::shared_ptr<const MessageBundle> MessageBundle::fromFile(const QString& path, const QString& language)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return parse(file.readAll(), language);
}

std::optional<QString> MessageBundle::get(const QString& key) const
{
    const auto it = m_texts.constFind(key);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace gantrel::core::helpers
