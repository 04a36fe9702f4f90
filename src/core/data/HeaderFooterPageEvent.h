#pragma once
// The page frame of the PDF reports: the logo at the upper right of every page, whole and inside
// the page's header band (between the art box's upper edge and the text area), its right edge on
// the text area's right edge; no footer.
#include "core/helpers/pdf/PageEvent.h"

#include <QImage>
#include <QRectF>

namespace gantrel::core::helpers::pdf {
class Document;
}

namespace gantrel::core::data {

class HeaderFooterPageEvent : public helpers::pdf::PageEvent
{
public:
    explicit HeaderFooterPageEvent(QImage logo) : m_logo(std::move(logo)) {}
    void onStartPage(const helpers::pdf::Document& document, QPainter& painter, int pageNumber) override;
    void onEndPage(const helpers::pdf::Document&, QPainter&, int) override {}

    // Where the logo of that size goes on the document's pages, in points from the page's top-left
    // corner: scaled down (never up, aspect kept) to the band's height.
    static QRectF logoBox(const helpers::pdf::Document& document, QSizeF logoSize);

private:
    QImage m_logo;
};

} // namespace gantrel::core::data
