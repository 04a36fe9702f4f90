#pragma once
// A PDF document on QPdfWriter: page size, margins, art box and page events; tables added to it
// take the full text width and flow over as many pages as they need. A row that does not fit in
// the space left moves whole to the next page; only a row taller than a page is split.
#include "core/helpers/pdf/PageEvent.h"
#include "core/helpers/pdf/Table.h"

#include <QPageSize>
#include <QRectF>

#include <memory>

class QBuffer;
class QIODevice;
class QPainter;
class QPdfWriter;

namespace gantrel::core::helpers::pdf {

class Document
{
public:
    struct Margins
    {
        double left = 36;
        double right = 36;
        double top = 36;
        double bottom = 36;
    };

    // Writes to out, which the caller opened for writing and keeps alive until close().
    Document(QIODevice* out, QPageSize pageSize, Margins margins);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Lower-left and upper-right corner in PDF coordinates (origin at the bottom left), written
    // as every page's /ArtBox. Without one, pages carry no art box.
    void setArtBox(const QRectF& box) { m_artBox = box; }
    void setPageEvent(std::shared_ptr<PageEvent> event) { m_pageEvent = std::move(event); }

    // Starts the first page; throws PdfError when the writer cannot start.
    void open();
    void add(const Table& table);
    // Ends the last page and finishes the file; throws PdfError when the writer failed.
    void close();

    QSizeF pageSize() const { return m_pageSizePt; }
    const Margins& margins() const { return m_margins; }
    const QRectF& artBox() const { return m_artBox; }
    int pageCount() const { return m_page; }
    double textWidth() const { return m_pageSizePt.width() - m_margins.left - m_margins.right; }

private:
    void startPage();
    void endPage();
    void newPage();

    QIODevice* m_out;
    QSizeF m_pageSizePt;
    Margins m_margins;
    QRectF m_artBox;
    std::shared_ptr<PageEvent> m_pageEvent;
    // The writer fills the buffer; close() hands the finished file to m_out.
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    int m_page = 0;
    double m_cursor = 0;
    bool m_closed = false;
};

} // namespace gantrel::core::helpers::pdf
