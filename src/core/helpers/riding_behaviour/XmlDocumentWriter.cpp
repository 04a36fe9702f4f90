#include "core/helpers/riding_behaviour/XmlDocumentWriter.h"

#include "core/helpers/riding_behaviour/XmlFileError.h"
#include "utility/CheckedFileWriter.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>
#include <vector>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
    if (node.isText() || node.isCDATASection()) {
        out.writeCharacters(node.nodeValue());
        return;
    }
    if (node.isComment()) {
        out.writeComment(node.nodeValue());
        return;
    }
    if (!node.isElement())
        return;
    const QDomElement element = node.toElement();
    if (element.hasChildNodes())
        out.writeStartElement(element.tagName());
    else
        out.writeEmptyElement(element.tagName());
    const QDomNamedNodeMap attributes = element.attributes();
    std::vector<std::pair<QString, QString>> sorted;
    sorted.reserve(static_cast<std::size_t>(attributes.count()));
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        sorted.emplace_back(a.name(), a.value());
    }
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, value] : sorted)
        out.writeAttribute(name, value);
    if (!element.hasChildNodes())
        return;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(out, child);
    out.writeEndElement();
}

void writeDocument(QIODevice& device, const QDomDocument& document)
{
    QXmlStreamWriter out(&device);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(4);
    out.writeStartDocument();
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(out, child);
    out.writeEndDocument();
    if (out.hasError())
        throw XmlFileError("The XML document could not be written");
}

} // namespace

QByteArray XmlDocumentWriter::toBytes(const QDomDocument& document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeDocument(buffer, document);
    return bytes;
}

void XmlDocumentWriter::writeFile(const QDomDocument& document, const QString& path)
{
    QString error;
    if (!utility::CheckedFileWriter::write(path, toBytes(document), &error))
        throw XmlFileError(error.toStdString());
}

} // namespace gantrel::core::helpers::riding_behaviour
