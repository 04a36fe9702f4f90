#pragma once
// Parses configuration and profile XML into a DOM without trusting the file: no external DTD is
// loaded, external entities are refused, entity expansion, nesting depth, file size and text
// size are bounded. Every refusal is an XmlFileError with a clear message.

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

    // The document with its document element normalised.
    static QDomDocument readFile(const QString& path);
    static QDomDocument readBytes(const QByteArray& bytes);
};

} // namespace gantrel::core::helpers::riding_behaviour
