#include "core/helpers/riding_behaviour/XmlDocumentReader.h"

#include "core/helpers/riding_behaviour/XmlFileError.h"
#include "utility/RegularFile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw XmlFileError(message.toStdString());
}

QString position(const QXmlStreamReader& reader)
{
    return QStringLiteral(" (line %1, column %2)").arg(reader.lineNumber()).arg(reader.columnNumber());
}

QString position(QStringView text, qsizetype at)
{
    const QStringView before = text.left(at);
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    return QStringLiteral(" (line %1, column %2)").arg(before.count(u'\n') + 1).arg(at - lineStart + 1);
}

// The encoding a byte order mark or the first "<" shows, else the one the XML declaration
// names, else UTF-8: the rules of the XML parser, applied once here so that the bounds below
// and the parser see the same characters.
QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder;
    QString name;
    if (const auto detected = QStringConverter::encodingForData(bytes, u'<')) {
        decoder = QStringDecoder(*detected);
        name = QString::fromLatin1(QStringConverter::nameForEncoding(*detected));
    } else {
        name = QStringLiteral("UTF-8");
        if (bytes.startsWith("<?xml")) {
            const qsizetype end = bytes.indexOf("?>");
            static const QRegularExpression encoding(
                QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
            const auto match =
                encoding.match(QString::fromLatin1(bytes.left(end < 0 ? std::min<qsizetype>(bytes.size(), 1024) : end)));
            if (match.hasMatch())
                name = match.captured(2);
        }
        decoder = QStringDecoder(name.toLatin1().constData());
        if (!decoder.isValid())
            fail(QStringLiteral("XML encoding \"%1\" is not supported").arg(name));
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail(QStringLiteral("XML text is not valid %1").arg(name));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// One linear pass over the markup before any parser runs: a document type declaration is
// refused wherever it stands, and the attributes of every start tag are counted and measured
// up to its closing ">", so an element with thousands of attributes never reaches the parser
// (whose duplicate check costs the square of their number). Comments, CDATA sections and
// processing instructions are skipped as the parser skips them.
void screenMarkup(QStringView text)
{
    const qsizetype n = text.size();
    const auto skipPast = [&](qsizetype from, QStringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    qint64 attributeSize = 0;
    qsizetype pos = 0;
    while ((pos = text.indexOf(u'<', pos)) >= 0) {
        const QStringView rest = text.mid(pos);
        if (rest.startsWith(u"<!--")) {
            pos = skipPast(pos + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            pos = skipPast(pos + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            pos = skipPast(pos + 2, u"?>");
        } else if (rest.startsWith(u"<!")) {
            fail(QStringLiteral("XML document type and entity declarations are not allowed") + position(text, pos));
        } else if (rest.startsWith(u"</")) {
            pos = skipPast(pos + 2, u">");
        } else {
            qsizetype i = pos + 1;
            while (i < n && !isSpace(text[i]) && text[i] != u'>' && text[i] != u'/' && text[i] != u'<'
                   && text[i] != u'"' && text[i] != u'\'')
                ++i;
            const qsizetype attributesStart = i;
            int attributes = 0;
            // Every attribute has exactly one quoted value; a value may hold ">" but no "<".
            while (i < n && text[i] != u'>' && text[i] != u'<') {
                const QChar c = text[i];
                if (c != u'"' && c != u'\'') {
                    ++i;
                    continue;
                }
                if (++attributes > XmlDocumentReader::kMaxAttributesPerElement)
                    fail(QStringLiteral("An XML element has more than %1 attributes")
                             .arg(XmlDocumentReader::kMaxAttributesPerElement)
                         + position(text, pos));
                const qsizetype close = text.indexOf(c, i + 1);
                i = close < 0 ? n : close + 1;
            }
            attributeSize += i - attributesStart;
            if (attributeSize > XmlDocumentReader::kMaxAttributeSize)
                fail(QStringLiteral("XML attributes are larger than %1 characters in all")
                         .arg(XmlDocumentReader::kMaxAttributeSize)
                     + position(text, pos));
            pos = i;
        }
    }
}

// Walks the whole document once, before any DOM is built, and refuses what the DOM parser
// would take silently or what could exhaust memory or stack.
void screen(const QString& text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(XmlDocumentReader::kEntityExpansionLimit);
    int depth = 0;
    qint64 characters = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > XmlDocumentReader::kMaxDepth)
                fail(QStringLiteral("XML elements are nested more than %1 levels deep").arg(XmlDocumentReader::kMaxDepth)
                     + position(reader));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            fail(QStringLiteral("XML document type and entity declarations are not allowed") + position(reader));
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("XML entity reference \"&%1;\" cannot be resolved").arg(reader.name()) + position(reader));
        case QXmlStreamReader::Characters:
            characters += reader.text().size();
            if (characters > XmlDocumentReader::kMaxTextSize)
                fail(QStringLiteral("XML text is larger than %1 characters").arg(XmlDocumentReader::kMaxTextSize));
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        fail(QStringLiteral("Malformed XML: ") + reader.errorString() + position(reader));
}

} // namespace

QDomDocument XmlDocumentReader::readFile(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = utility::RegularFile::read(path, kMaxFileSize);
    } catch (const utility::RegularFileError& e) {
        throw XmlFileError(e.what());
    }
    return readBytes(bytes);
}

QDomDocument XmlDocumentReader::readBytes(const QByteArray& bytes)
{
    if (bytes.size() > kMaxFileSize)
        fail(QStringLiteral("XML document is larger than %1 bytes").arg(kMaxFileSize));
    const QString text = decode(bytes);
    screenMarkup(text);
    screen(text);
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, false, &error, &line, &column))
        fail(QStringLiteral("Malformed XML: %1 (line %2, column %3)").arg(error).arg(line).arg(column));
    document.documentElement().normalize();
    return document;
}

} // namespace gantrel::core::helpers::riding_behaviour
