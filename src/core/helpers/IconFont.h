#pragma once
// The material-design icon font, used by glyph name ("SYNC", "CONSTRUCTION_O", ...).
// The font is Debian's fonts-material-design-icons-iconfont, loaded from /usr/share/fonts at
// first use. It has only the filled set, so an "_O" (outlined) name shows its filled glyph.

#include <QFont>
#include <QWidget>
#include <QString>

namespace gantrel::core::helpers {

class IconFont
{
public:
    // The font family to use for glyphs (loads the font on first call; UI thread).
    static QString family();
    static QFont font(int pixelSize);
    // The glyph's character, or an empty text for an unknown name.
    static QString glyph(const QString& name);
    // Every name the table knows (without the "_O" forms).
    static QStringList names();
    // Whether the font file could be loaded.
    static bool isAvailable();
    // The font as a control's own style sheet: the program's style sheet sets the text face on
    // every widget, which wins over setFont, but not over the control's own sheet.
    static QString styleSheet(int pixelSize);
    // Shows glyph text on the control in the icon font at that size; `extraStyle` joins the
    // control's sheet (a colour, say).
    static void apply(QWidget* control, int pixelSize, const QString& extraStyle = {});
};

} // namespace gantrel::core::helpers
