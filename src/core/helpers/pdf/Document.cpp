#include "core/helpers/pdf/Document.h"

#include "core/helpers/pdf/PdfError.h"
#include "core/helpers/pdf/TableLayout.h"

#include <QBuffer>
#include <QIODevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace gantrel::core::helpers::pdf {

namespace {
constexpr double kEps = 0.01;

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 2);
}

// QPdfWriter has no page boxes besides the media box: the art box is added as an incremental
// update that repeats each page dictionary with an /ArtBox entry, leaving the written bytes as
// they are. A file whose structure is not the expected one is kept unchanged.
QByteArray withArtBox(const QByteArray& pdf, const QRectF& box)
{
    static const QRegularExpression pageObject(
        QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n<<\\n(/Type /Page\\n[^>]*)>>\\nendobj"));
    static const QRegularExpression trailer(QStringLiteral(
        "trailer\\n<<\\n/Size (\\d+) ?\\n/Info (\\d+ 0 R)\\n/Root (\\d+ 0 R)\\n>>\\nstartxref\\n(\\d+) ?\\n%%EOF\\s*$"));
    const QString text = QString::fromLatin1(pdf);
    const auto tail = trailer.match(text);
    if (!tail.hasMatch())
        return pdf;
    const QByteArray artBox =
        "/ArtBox [" + number(std::min(box.left(), box.right())) + ' ' + number(std::min(box.top(), box.bottom())) + ' '
        + number(std::max(box.left(), box.right())) + ' ' + number(std::max(box.top(), box.bottom())) + "]\n";
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    QByteArray xref = "xref\n";
    int pages = 0;
    for (auto it = pageObject.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QByteArray id = m.captured(1).toLatin1();
        xref += id + " 1\n" + QByteArray::number(out.size()).rightJustified(10, '0') + " 00000 n \n";
        out += id + " 0 obj\n<<\n" + m.captured(2).toLatin1() + artBox + ">>\nendobj\n";
        ++pages;
    }
    if (pages == 0)
        return pdf;
    const qsizetype xrefAt = out.size();
    out += xref;
    out += "trailer\n<<\n/Size " + tail.captured(1).toLatin1() + "\n/Info " + tail.captured(2).toLatin1() + "\n/Root "
           + tail.captured(3).toLatin1() + "\n/Prev " + tail.captured(4).toLatin1() + "\n>>\nstartxref\n"
           + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace

Document::Document(QIODevice* out, QPageSize pageSize, Margins margins)
    : m_out(out), m_pageSizePt(pageSize.size(QPageSize::Point)), m_margins(margins), m_artBox()
{
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
    m_writer->setResolution(72);
    m_writer->setPageSize(pageSize);
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    m_writer->setCreator(QStringLiteral("VELKO Gantrel"));
}

Document::~Document()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void Document::open()
{
    if (m_closed || m_painter)
        throw PdfError("PDF document already opened");
    if (!m_out || !m_out->isWritable())
        throw PdfError("PDF output is not open for writing");
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_writer.get()))
        throw PdfError("PDF writer cannot start");
    m_painter->setRenderHint(QPainter::LosslessImageRendering, true);
    m_page = 1;
    startPage();
}

void Document::startPage()
{
    m_cursor = m_margins.top;
    if (m_pageEvent) {
        m_painter->save();
        m_pageEvent->onStartPage(*this, *m_painter, m_page);
        m_painter->restore();
    }
}

void Document::endPage()
{
    if (m_pageEvent) {
        m_painter->save();
        m_pageEvent->onEndPage(*this, *m_painter, m_page);
        m_painter->restore();
    }
}

void Document::newPage()
{
    endPage();
    if (!m_writer->newPage())
        throw PdfError("PDF writer cannot add a page");
    ++m_page;
    startPage();
}

void Document::add(const Table& table)
{
    if (!m_painter || m_closed)
        throw PdfError("PDF document is not open");
    const TableLayout layout(table, textWidth(), m_writer.get());
    const double pageBottom = m_pageSizePt.height() - m_margins.bottom;
    const double fullPage = pageBottom - m_margins.top;
    const auto& breaks = layout.breaks();
    const double height = layout.height();
    double pos = 0;
    while (pos < height - kEps) {
        const double avail = pageBottom - m_cursor;
        const bool atPageTop = m_cursor <= m_margins.top + kEps;
        double end = -1;
        if (height - pos <= avail + kEps) {
            end = height;
        } else {
            // The lowest rank that fits, its furthest place.
            int bestRank = -1;
            for (const auto& b : breaks) {
                if (b.y <= pos + kEps || b.y > pos + avail + kEps)
                    continue;
                if (bestRank < 0 || b.rank < bestRank || (b.rank == bestRank && b.y > end)) {
                    bestRank = b.rank;
                    end = b.y;
                }
            }
            if (bestRank != 0) {
                // The row at pos does not fit: it moves whole to the next page unless it is
                // taller than a page; then it is split where it allows.
                const auto rowEnd = std::find_if(breaks.begin(), breaks.end(),
                                                 [&](const auto& b) { return b.rank == 0 && b.y > pos + kEps; });
                const double rest = (rowEnd == breaks.end() ? height : rowEnd->y) - pos;
                if (!atPageTop && rest <= fullPage + kEps) {
                    newPage();
                    continue;
                }
                if (end < 0) {
                    if (!atPageTop) {
                        newPage();
                        continue;
                    }
                    end = pos + avail;
                }
            }
        }
        layout.draw(*m_painter, QPointF(m_margins.left, m_cursor - pos), pos, end);
        m_cursor += end - pos;
        pos = end;
    }
}

void Document::close()
{
    if (!m_painter || m_closed)
        throw PdfError("PDF document is not open");
    endPage();
    m_closed = true;
    if (!m_painter->end())
        throw PdfError("PDF writer failed to finish the document");
    const QByteArray pdf = m_artBox.isNull() ? m_buffer->data() : withArtBox(m_buffer->data(), m_artBox);
    if (m_out->write(pdf) != pdf.size())
        throw PdfError("PDF output cannot be written: " + m_out->errorString().toStdString());
}

} // namespace gantrel::core::helpers::pdf
