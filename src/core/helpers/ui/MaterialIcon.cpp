#include "core/helpers/ui/MaterialIcon.h"

#include "core/helpers/IconFont.h"

namespace gantrel::core::helpers::ui {

MaterialIcon::MaterialIcon(const QString& glyphName, const QColor& fill, int size, QWidget* parent)
    : QLabel(parent), m_glyphName(glyphName), m_fill(fill), m_size(size)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    refresh();
}

void MaterialIcon::setGlyphName(const QString& name)
{
    m_glyphName = name;
    refresh();
}

void MaterialIcon::setFill(const QColor& fill)
{
    m_fill = fill;
    refresh();
}

void MaterialIcon::setGlyphSize(int size)
{
    m_size = size;
    refresh();
}

void MaterialIcon::refresh()
{
    setFont(IconFont::font(m_size));
    setText(IconFont::glyph(m_glyphName));
    // The window's style sheet sets the text face of every widget; the icon's own sheet keeps
    // the icon face and size over it.
    setStyleSheet(QStringLiteral("color: %1; background: transparent; font-family: \"%2\"; font-size: %3px;")
                      .arg(m_fill.name(QColor::HexRgb), IconFont::family())
                      .arg(m_size));
}

} // namespace gantrel::core::helpers::ui
