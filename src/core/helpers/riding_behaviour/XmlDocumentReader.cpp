#include "core/helpers/riding_behaviour/XmlDocumentReader.h"

#include "core/helpers/riding_behaviour/XmlFileError.h"

#include <QFile>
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

// Walks the whole document once, before any DOM is built, and refuses what the DOM parser
// would take silently or what could exhaust memory or stack.
void screen(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(XmlDocumentReader::kEntityExpansionLimit);
    int depth = 0;
    qint64 text = 0;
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
            for (const auto& entity : reader.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    fail(QStringLiteral("XML external entity \"%1\" is not allowed").arg(entity.name()) + position(reader));
            }
            break;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("XML entity reference \"&%1;\" cannot be resolved").arg(reader.name()) + position(reader));
        case QXmlStreamReader::Characters:
            text += reader.text().size();
            if (text > XmlDocumentReader::kMaxTextSize)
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxFileSize)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxFileSize));
    return readBytes(bytes);
}

QDomDocument XmlDocumentReader::readBytes(const QByteArray& bytes)
{
    if (bytes.size() > kMaxFileSize)
        fail(QStringLiteral("XML document is larger than %1 bytes").arg(kMaxFileSize));
    screen(bytes);
    QXmlStreamReader reader(bytes);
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
