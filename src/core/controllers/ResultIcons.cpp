#include "core/controllers/ResultIcons.h"

#include "core/helpers/IconFont.h"

#include <QLabel>

namespace gantrel::core::controllers {

void ResultIcons::apply(QLabel* success, QLabel* failure)
{
    if (!helpers::IconFont::isAvailable())
        return;
    helpers::IconFont::apply(success, 80, QStringLiteral("color: #8bb63c;"));
    success->setText(helpers::IconFont::glyph(QStringLiteral("CHECK_CIRCLE")));
    helpers::IconFont::apply(failure, 80, QStringLiteral("color: #d32f2f;"));
    failure->setText(helpers::IconFont::glyph(QStringLiteral("CANCEL")));
}

} // namespace gantrel::core::controllers
