#include "core/data/HeaderFooterPageEvent.h"

#include "core/helpers/pdf/Document.h"

#include <QPainter>

#include <algorithm>

namespace gantrel::core::data {

QRectF HeaderFooterPageEvent::logoBox(const helpers::pdf::Document& document, QSizeF logoSize)
{
    const QSizeF page = document.pageSize();
    const auto& margins = document.margins();
    // The band above the text: from the art box's upper edge (its larger y in PDF coordinates),
    // or the page's top edge without an art box, down to the top margin.
    const QRectF& art = document.artBox();
    const double bandTop = art.isNull() ? 0.0 : std::max(0.0, page.height() - std::max(art.top(), art.bottom()));
    const double bandHeight = std::max(0.0, margins.top - bandTop);
    const double right = page.width() - margins.right;
    if (logoSize.isEmpty() || bandHeight <= 0)
        return QRectF(QPointF(right, bandTop), QSizeF(0, 0));
    const double scale = std::min({1.0, bandHeight / logoSize.height(), right / logoSize.width()});
    const QSizeF size = logoSize * scale;
    // Centred in the band's height when the band is taller than the logo.
    const double top = bandTop + (bandHeight - size.height()) / 2;
    return QRectF(QPointF(right - size.width(), top), size);
}

void HeaderFooterPageEvent::onStartPage(const helpers::pdf::Document& document, QPainter& painter, int)
{
    const QRectF box = logoBox(document, QSizeF(m_logo.size()));
    if (box.isEmpty())
        return;
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(box, m_logo);
}

} // namespace gantrel::core::data
