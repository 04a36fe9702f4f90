#include "utility/ExactJsonReader.h"

#include <QCborArray>
#include <QCborMap>

#include <cstdint>
#include <limits>

namespace gantrel::utility {

namespace {

class Parser
{
public:
    explicit Parser(QStringView text) : m_text(text) {}

    std::optional<QCborValue> document()
    {
        auto value = parseValue(0);
        skipSpace();
        if (!value || m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool literal(QStringView word)
    {
        if (m_text.mid(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    std::optional<QCborValue> parseValue(int depth)
    {
        if (depth > ExactJsonReader::MaxDepth)
            return std::nullopt;
        skipSpace();
        if (atEnd())
            return std::nullopt;
        const char16_t c = peek().unicode();
        if (c == u'{')
            return parseObject(depth);
        if (c == u'[')
            return parseArray(depth);
        if (c == u'"') {
            auto s = parseString();
            if (!s)
                return std::nullopt;
            return QCborValue(*s);
        }
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return parseNumber();
        if (literal(u"true"))
            return QCborValue(true);
        if (literal(u"false"))
            return QCborValue(false);
        if (literal(u"null"))
            return QCborValue(QCborValue::Null);
        return std::nullopt;
    }

    std::optional<QCborValue> parseObject(int depth)
    {
        ++m_pos; // '{'
        QCborMap map;
        skipSpace();
        if (peek() == u'}') {
            ++m_pos;
            return QCborValue(map);
        }
        for (;;) {
            skipSpace();
            if (peek() != u'"')
                return std::nullopt;
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (peek() != u':')
                return std::nullopt;
            ++m_pos;
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            map.insert(*key, *value); // a repeated key keeps the last value
            skipSpace();
            if (peek() == u',') {
                ++m_pos;
                continue;
            }
            if (peek() == u'}') {
                ++m_pos;
                return QCborValue(map);
            }
            return std::nullopt;
        }
    }

    std::optional<QCborValue> parseArray(int depth)
    {
        ++m_pos; // '['
        QCborArray array;
        skipSpace();
        if (peek() == u']') {
            ++m_pos;
            return QCborValue(array);
        }
        for (;;) {
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            array.append(*value);
            skipSpace();
            if (peek() == u',') {
                ++m_pos;
                continue;
            }
            if (peek() == u']') {
                ++m_pos;
                return QCborValue(array);
            }
            return std::nullopt;
        }
    }

    std::optional<int> hex4()
    {
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = m_text[m_pos++].unicode();
            v <<= 4;
            if (c >= u'0' && c <= u'9')
                v |= c - u'0';
            else if (c >= u'a' && c <= u'f')
                v |= c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                v |= c - u'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    std::optional<QString> parseString()
    {
        ++m_pos; // '"'
        QString out;
        while (!atEnd()) {
            const char16_t c = m_text[m_pos++].unicode();
            if (c == u'"')
                return out;
            if (c < 0x20)
                return std::nullopt;
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const char16_t e = m_text[m_pos++].unicode();
            switch (e) {
            case u'"':
                out.append(u'"');
                break;
            case u'\\':
                out.append(u'\\');
                break;
            case u'/':
                out.append(u'/');
                break;
            case u'b':
                out.append(u'\b');
                break;
            case u'f':
                out.append(u'\f');
                break;
            case u'n':
                out.append(u'\n');
                break;
            case u'r':
                out.append(u'\r');
                break;
            case u't':
                out.append(u'\t');
                break;
            case u'u': {
                const auto unit = hex4();
                if (!unit)
                    return std::nullopt;
                out.append(QChar(static_cast<char16_t>(*unit)));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<QCborValue> parseNumber()
    {
        const qsizetype start = m_pos;
        auto digits = [this] {
            const qsizetype from = m_pos;
            while (!atEnd() && peek() >= u'0' && peek() <= u'9')
                ++m_pos;
            return m_pos - from;
        };
        if (peek() == u'-')
            ++m_pos;
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        if (intDigits == 0 || (intDigits > 1 && m_text[intStart] == u'0'))
            return std::nullopt;
        bool real = false;
        if (peek() == u'.') {
            ++m_pos;
            real = true;
            if (digits() == 0)
                return std::nullopt;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++m_pos;
            real = true;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            if (digits() == 0)
                return std::nullopt;
        }
        const QString token = m_text.mid(start, m_pos - start).toString();
        if (!real) {
            bool ok = false;
            const qlonglong v = token.toLongLong(&ok, 10);
            if (ok)
                return QCborValue(static_cast<qint64>(v));
        }
        bool ok = false;
        const double d = token.toDouble(&ok);
        if (!ok && !token.isEmpty()) // out of range: the infinity toDouble reports
            return QCborValue(token.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                                     : std::numeric_limits<double>::infinity());
        return QCborValue(d);
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QCborValue> ExactJsonReader::parse(QStringView text)
{
    return Parser(text).document();
}

} // namespace gantrel::utility
