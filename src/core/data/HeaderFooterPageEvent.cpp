#include "core/data/HeaderFooterPageEvent.h"

#include "core/helpers/pdf/Document.h"

#include <QPainter>

#include <algorithm>

namespace gantrel::core::data {

void HeaderFooterPageEvent::onStartPage(const helpers::pdf::Document& document, QPainter& painter, int)
{
    // PDF coordinates of the logo's lower left corner: the line starts half the image width left
    // of the art box's right edge, and the image sits 30 pt right and 30 pt up from there.
    const QRectF& art = document.artBox();
    const double left = art.right() - m_logo.width() / 2.0 + 30;
    // In PDF coordinates the art box's upper edge is its larger y.
    const double bottom = std::max(art.top(), art.bottom()) - 30;
    const double top = bottom + m_logo.height();
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(QPointF(left, document.pageSize().height() - top), m_logo);
}

} // namespace gantrel::core::data
