#include "utility/JsonWriter.h"

#include "utility/TextForms.h"

#include <cmath>
#include <stdexcept>

namespace gantrel::utility {

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendQuoted(QString& out, QStringView text)
{
    out += u'"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            continue;
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'/':
            out += QLatin1String("\\/");
            continue;
        case u'\b':
            out += QLatin1String("\\b");
            continue;
        case u'\f':
            out += QLatin1String("\\f");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x2000 && c <= 0x20FF)) {
            out += QLatin1String("\\u");
            out += QLatin1Char(kHex[(c >> 12) & 0xF]);
            out += QLatin1Char(kHex[(c >> 8) & 0xF]);
            out += QLatin1Char(kHex[(c >> 4) & 0xF]);
            out += QLatin1Char(kHex[c & 0xF]);
        } else {
            out += ch;
        }
    }
    out += u'"';
}

} // namespace

QString JsonWriter::quote(QStringView text)
{
    QString out;
    appendQuoted(out, text);
    return out;
}

void JsonWriter::beforeValue()
{
    if (m_done)
        throw std::logic_error("JsonWriter: the document is already complete");
    if (m_stack.empty())
        return;
    Level& top = m_stack.back();
    if (top.frame == Frame::Object) {
        if (!top.keyPending)
            throw std::logic_error("JsonWriter: a key is due before a value in an object");
        top.keyPending = false;
        return;
    }
    if (top.hasMember)
        m_out += u',';
    top.hasMember = true;
}

void JsonWriter::afterValue()
{
    if (m_stack.empty())
        m_done = true;
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    m_out += u'{';
    m_stack.push_back(Level{Frame::Object});
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    if (m_stack.empty() || m_stack.back().frame != Frame::Object || m_stack.back().keyPending)
        throw std::logic_error("JsonWriter: endObject without an open object");
    m_stack.pop_back();
    m_out += u'}';
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    m_out += u'[';
    m_stack.push_back(Level{Frame::Array});
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    if (m_stack.empty() || m_stack.back().frame != Frame::Array)
        throw std::logic_error("JsonWriter: endArray without an open array");
    m_stack.pop_back();
    m_out += u']';
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name)
{
    if (m_stack.empty() || m_stack.back().frame != Frame::Object || m_stack.back().keyPending)
        throw std::logic_error("JsonWriter: a key outside an object or after another key");
    Level& top = m_stack.back();
    if (top.hasMember)
        m_out += u',';
    top.hasMember = true;
    top.keyPending = true;
    appendQuoted(m_out, name);
    m_out += u':';
    return *this;
}

JsonWriter& JsonWriter::value(QStringView text)
{
    beforeValue();
    appendQuoted(m_out, text);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::value(const char* text)
{
    if (text == nullptr)
        return nullValue();
    return value(QString::fromUtf8(text));
}

JsonWriter& JsonWriter::value(bool b)
{
    beforeValue();
    m_out += b ? QLatin1String("true") : QLatin1String("false");
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::value(long long v)
{
    beforeValue();
    m_out += QString::number(v);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::value(unsigned long long v)
{
    beforeValue();
    m_out += QString::number(v);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::value(double v)
{
    if (!std::isfinite(v))
        return nullValue();
    beforeValue();
    m_out += TextForms::doubleText(v);
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::nullValue()
{
    beforeValue();
    m_out += QLatin1String("null");
    afterValue();
    return *this;
}

JsonWriter& JsonWriter::rawValue(QStringView json)
{
    beforeValue();
    m_out += json;
    afterValue();
    return *this;
}

QString JsonWriter::toString() const
{
    if (!m_done)
        throw std::logic_error("JsonWriter: the document is not complete");
    return m_out;
}

} // namespace gantrel::utility
