#pragma once
// A PDF table: columns of relative widths filled with cells left to right and row by row;
// spans take several columns or rows. A table nested without a cell of its own goes into a
// copy of the table's default cell (0.5 pt border on all sides, padding 2).
#include "core/helpers/pdf/Cell.h"

#include <vector>

namespace gantrel::core::helpers::pdf {

class Table
{
public:
    // One entry per column; throws std::invalid_argument for none or a width not above 0.
    explicit Table(std::vector<double> relativeWidths);

    Table& addCell(const Cell& cell);
    Table& addTable(const Table& table);
    Cell& defaultCell() { return m_defaultCell; }
    const Cell& defaultCell() const { return m_defaultCell; }

    int columns() const { return static_cast<int>(m_widths.size()); }
    const std::vector<double>& relativeWidths() const { return m_widths; }
    const std::vector<Cell>& cells() const { return m_cells; }

    // Where each cell lands: its row and column after the spans before it are placed.
    struct Placement
    {
        int row;
        int column;
        int rowspan;
        int colspan;
    };
    // Placements in cell order; row spans reaching past the last row end with it.
    std::vector<Placement> placements() const;
    int rowCount() const;
    // The cells of one row (those whose first row it is), left to right.
    std::vector<const Cell*> row(int index) const;

private:
    std::vector<double> m_widths;
    std::vector<Cell> m_cells;
    Cell m_defaultCell;
};

} // namespace gantrel::core::helpers::pdf
