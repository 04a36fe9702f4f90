#include "core/helpers/pdf/Table.h"

#include <algorithm>
#include <stdexcept>

namespace gantrel::core::helpers::pdf {

Table::Table(std::vector<double> relativeWidths) : m_widths(std::move(relativeWidths))
{
    if (m_widths.empty() || std::any_of(m_widths.begin(), m_widths.end(), [](double w) { return !(w > 0); }))
        throw std::invalid_argument("A table needs columns of positive width");
    m_defaultCell.setBorder(Cell::Sides::all(0.5)).setPadding(Cell::Sides::all(2));
}

Table& Table::addCell(const Cell& cell)
{
    m_cells.push_back(cell);
    return *this;
}

Table& Table::addTable(const Table& table)
{
    return addCell(m_defaultCell.withTable(table));
}

std::vector<Table::Placement> Table::placements() const
{
    const int cols = columns();
    std::vector<Placement> out;
    out.reserve(m_cells.size());
    // occupied[r][c]: taken by a cell placed before.
    std::vector<std::vector<bool>> occupied;
    auto taken = [&](int r, int c) { return r < static_cast<int>(occupied.size()) && occupied[r][c]; };
    int r = 0;
    int c = 0;
    for (const Cell& cell : m_cells) {
        for (;;) {
            if (c >= cols) {
                ++r;
                c = 0;
            }
            if (!taken(r, c))
                break;
            ++c;
        }
        const int colspan = std::min(cell.colspan(), cols - c);
        const int rowspan = cell.rowspan();
        if (static_cast<int>(occupied.size()) < r + rowspan)
            occupied.resize(r + rowspan, std::vector<bool>(cols, false));
        for (int i = r; i < r + rowspan; ++i)
            for (int j = c; j < c + colspan; ++j)
                occupied[i][j] = true;
        out.push_back(Placement{r, c, rowspan, colspan});
        c += colspan;
    }
    int rows = 0;
    for (const Placement& p : out)
        rows = std::max(rows, p.row + 1);
    for (Placement& p : out)
        p.rowspan = std::min(p.rowspan, rows - p.row);
    return out;
}

int Table::rowCount() const
{
    int rows = 0;
    for (const Placement& p : placements())
        rows = std::max(rows, p.row + 1);
    return rows;
}

std::vector<const Cell*> Table::row(int index) const
{
    std::vector<const Cell*> out;
    const auto places = placements();
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i].row == index)
            out.push_back(&m_cells[i]);
    return out;
}

} // namespace gantrel::core::helpers::pdf
