#include "board/occupancy.h"

namespace chess {

void Occupancy::reset(int n) {
    side = n;
    const int line_count = n > 0 ? 2 * n - 1 : 0;
    cells.assign(static_cast<std::size_t>(n), Bits{});
    for (Bits& row : cells) row.reset_all(n);
    on_row.assign(static_cast<std::size_t>(n), 0);
    on_column.assign(static_cast<std::size_t>(n), 0);
    on_diagonal.assign(static_cast<std::size_t>(line_count), 0);
    on_anti_diagonal.assign(static_cast<std::size_t>(line_count), 0);
    rows.reset_all(n);
    columns.reset_all(n);
    diagonals.reset_all(line_count);
    anti_diagonals.reset_all(line_count);
    diagonals_along_anti.reset_all(2 * n);
}

namespace {

// Counts one more (step +1) or one fewer (step -1) figure on a line and keeps
// its "occupied" bit equal to "count > 0".
void count_on_line(std::vector<int>& counts, Bits& occupied, int line, int step) {
    int& count = counts[static_cast<std::size_t>(line)];
    count += step;
    if (count > 0)
        occupied.set(line);
    else
        occupied.clear(line);
}

}  // namespace

void Occupancy::add(int row, int column) {
    const Lines l = lines_of(side, row, column);
    cells[static_cast<std::size_t>(row)].set(column);
    count_on_line(on_row, rows, l.row, +1);
    count_on_line(on_column, columns, l.column, +1);
    count_on_line(on_diagonal, diagonals, l.diagonal, +1);
    count_on_line(on_anti_diagonal, anti_diagonals, l.anti_diagonal, +1);
    diagonals_along_anti.set(diagonal_along_anti_bit(side, l.diagonal));
}

void Occupancy::take(int row, int column) {
    const Lines l = lines_of(side, row, column);
    cells[static_cast<std::size_t>(row)].clear(column);
    count_on_line(on_row, rows, l.row, -1);
    count_on_line(on_column, columns, l.column, -1);
    count_on_line(on_diagonal, diagonals, l.diagonal, -1);
    count_on_line(on_anti_diagonal, anti_diagonals, l.anti_diagonal, -1);
    if (!diagonals.test(l.diagonal)) diagonals_along_anti.clear(diagonal_along_anti_bit(side, l.diagonal));
}

}  // namespace chess
