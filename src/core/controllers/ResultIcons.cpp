#include "core/controllers/ResultIcons.h"

#include "core/helpers/IconFont.h"

#include <QLabel>

namespace gantrel::core::controllers {

void ResultIcons::apply(QLabel* success, QLabel* failure, Colour colour)
{
    if (!helpers::IconFont::isAvailable())
        return;
    const bool coloured = colour == Colour::GREEN_AND_RED;
    helpers::IconFont::apply(success, 80, coloured ? QStringLiteral("color: #8bb63c;") : QString());
    success->setText(helpers::IconFont::glyph(QStringLiteral("CHECK_CIRCLE")));
    helpers::IconFont::apply(failure, 80, coloured ? QStringLiteral("color: #d32f2f;") : QString());
    failure->setText(helpers::IconFont::glyph(QStringLiteral("CANCEL")));
}

} // namespace gantrel::core::controllers
