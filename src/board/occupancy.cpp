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

}  // namespace chess
