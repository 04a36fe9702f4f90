#include "core/helpers/pdf/FontFile.h"

#include "core/helpers/pdf/PdfError.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>

namespace gantrel::core::helpers::pdf {

FontFile::FontFile(const QString& name, const QByteArray& data) : m_name(name)
{
    const QRawFont raw(data, 12.0);
    const int id = raw.isValid() ? QFontDatabase::addApplicationFontFromData(data) : -1;
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty())
        throw PdfError("Font " + name.toStdString() + " cannot be parsed");
    m_family = raw.familyName().isEmpty() ? families.first() : raw.familyName();
    if (!families.contains(m_family))
        m_family = families.first();
    m_styleName = raw.styleName();
    m_weight = raw.weight();
    m_italic = raw.style() != QFont::StyleNormal;
}

FontFile FontFile::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PdfError("Font " + path.toStdString() + " cannot be read: " + file.errorString().toStdString());
    const QByteArray data = file.readAll();
    return FontFile(QFileInfo(path).fileName(), data);
}

QFont FontFile::font(double pointSize) const
{
    QFont f(m_family);
    f.setStyleName(m_styleName);
    f.setWeight(static_cast<QFont::Weight>(m_weight));
    f.setItalic(m_italic);
    f.setPointSizeF(pointSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Characters the face lacks (CJK event names) come from a fallback face rather than as boxes.
    f.setStyleStrategy(QFont::PreferMatch);
    return f;
}

} // namespace gantrel::core::helpers::pdf
