#pragma once
// Called by a PDF document when a page begins and ends, with the page's drawing surface in
// points from the page's top-left corner.
class QPainter;

namespace gantrel::core::helpers::pdf {

class Document;

class PageEvent
{
public:
    virtual ~PageEvent() = default;
    virtual void onStartPage(const Document& document, QPainter& painter, int pageNumber) = 0;
    virtual void onEndPage(const Document& document, QPainter& painter, int pageNumber) {}
};

} // namespace gantrel::core::helpers::pdf
