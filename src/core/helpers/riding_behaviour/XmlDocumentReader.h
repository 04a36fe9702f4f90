#pragma once
// Parses configuration and profile XML into a DOM without trusting the file: a document type
// declaration (and with it any entity declaration) is refused outright, as these formats need
// none; file size, attributes per element, attribute text, nesting depth and text size are
// bounded, the attribute bounds checked in one pass over the text before the parser sees it.
// Only regular files are read. Every refusal is an XmlFileError with a clear message.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace gantrel::core::helpers::riding_behaviour {

class XmlDocumentReader
{
public:
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    static constexpr qint64 kMaxTextSize = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 256;
    static constexpr int kEntityExpansionLimit = 4096;
    // The formats read here carry at most five attributes on an element.
    static constexpr int kMaxAttributesPerElement = 32;
    // Characters of all start tags' attributes together, as written (names, quotes, values).
    static constexpr qint64 kMaxAttributeSize = 1024 * 1024;

    // The document with its document element normalised.
    static QDomDocument readFile(const QString& path);
    static QDomDocument readBytes(const QByteArray& bytes);
};

} // namespace gantrel::core::helpers::riding_behaviour
