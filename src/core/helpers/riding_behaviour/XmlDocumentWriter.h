#pragma once
// Serialises a DOM as UTF-8 XML with a declaration, four spaces of indentation per level,
// attributes in alphabetical order of their names and childless elements written empty.
// Files are written through utility::CheckedFileWriter.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace gantrel::core::helpers::riding_behaviour {

class XmlDocumentWriter
{
public:
    static QByteArray toBytes(const QDomDocument& document);
    // Replaces the file only once the whole document is written; throws XmlFileError and
    // leaves an existing file unchanged on failure.
    static void writeFile(const QDomDocument& document, const QString& path);
};

} // namespace gantrel::core::helpers::riding_behaviour
