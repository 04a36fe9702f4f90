#pragma once
// The page frame of the Quorra system report: the logo at the upper right of every page's art
// box, centred on its corner and moved 30 pt right and 30 pt up; no footer.
#include "core/helpers/pdf/PageEvent.h"

#include <QImage>

namespace gantrel::core::data {

class HeaderFooterPageEvent : public helpers::pdf::PageEvent
{
public:
    explicit HeaderFooterPageEvent(QImage logo) : m_logo(std::move(logo)) {}
    void onStartPage(const helpers::pdf::Document& document, QPainter& painter, int pageNumber) override;
    void onEndPage(const helpers::pdf::Document&, QPainter&, int) override {}

private:
    QImage m_logo;
};

} // namespace gantrel::core::data
