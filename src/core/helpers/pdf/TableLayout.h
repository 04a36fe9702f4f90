#pragma once
// A table measured for one width: row heights, cell boxes, nested layouts and the places where
// a page may break it; draws any vertical slice between two break places.
#include "core/helpers/pdf/Table.h"

#include <QPointF>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace gantrel::core::helpers::pdf {

class TableLayout
{
public:
    // A place where a page may end inside the table, in points from its top. Rank 0 lies between
    // rows of this table; higher ranks lie inside a row (between the rows of a nested table,
    // between the lines of a text), so a page breaks at the lowest rank that fits.
    struct Break
    {
        double y;
        int rank;
    };

    // Measures with the fonts as the device draws them.
    TableLayout(const Table& table, double width, const QPaintDevice* device);
    ~TableLayout();
    TableLayout(TableLayout&&) noexcept;
    TableLayout& operator=(TableLayout&&) noexcept;

    double height() const { return m_height; }
    double width() const { return m_width; }
    // Sorted by y; the table's end is the last rank-0 break.
    const std::vector<Break>& breaks() const { return m_breaks; }
    // Draws what starts within [from, to) of the table, whose top lies at origin.
    void draw(QPainter& painter, QPointF origin, double from, double to) const;

private:
    struct Text
    {
        QFont font;
        QStringList lines;
        std::vector<double> widths;
        double leading = 0;
        double ascent = 0;
        double descent = 0;
    };
    struct Box
    {
        const Cell* cell = nullptr;
        int row = 0;
        int rowspan = 1;
        double x = 0;
        double width = 0;
        double contentHeight = 0;
        Text text;
        std::unique_ptr<TableLayout> nested;
        std::vector<Break> contentBreaks;
    };

    void drawBox(QPainter& painter, const Box& box, QPointF origin, double from, double to) const;

    double m_width = 0;
    double m_height = 0;
    std::vector<double> m_rowTop;
    std::vector<Box> m_boxes;
    std::vector<Break> m_breaks;
};

} // namespace gantrel::core::helpers::pdf
