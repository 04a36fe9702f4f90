#pragma once
// An OpenType font file registered with the PDF writer; the writer embeds the glyphs it uses as
// a CID font addressed through Identity-H, so every character the font has can be printed.
#include <QByteArray>
#include <QFont>
#include <QString>

namespace gantrel::core::helpers::pdf {

class FontFile
{
public:
    // Registers the font data under name (for messages); throws PdfError when the data is not a
    // font.
    FontFile(const QString& name, const QByteArray& data);
    // Reads the file (a path or a ":/" resource) completely and registers it; throws PdfError
    // with the cause when it cannot be read or parsed.
    static FontFile fromFile(const QString& path);

    // The face at the point size, for text elements.
    QFont font(double pointSize) const;

    const QString& name() const { return m_name; }
    const QString& family() const { return m_family; }
    const QString& styleName() const { return m_styleName; }

private:
    QString m_name;
    QString m_family;
    QString m_styleName;
    int m_weight = QFont::Normal;
    bool m_italic = false;
};

} // namespace gantrel::core::helpers::pdf
