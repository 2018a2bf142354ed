#include "board/occupancy.h"

namespace chess {

void Occupancy::reset(int n) {
    side = n;
    const int line_count = n > 0 ? 2 * n - 1 : 0;
    for (RowBits& row : cells) row.reset_all(n);
    rows_changed.reset_all(n);
    on_row.fill(0);
    on_column.fill(0);
    on_diagonal.fill(0);
    on_anti_diagonal.fill(0);
    rows.reset_all(n);
    columns.reset_all(n);
    diagonals.reset_all(line_count);
    anti_diagonals.reset_all(line_count);
    diagonals_along_anti.reset_all(2 * n);
}

}  // namespace chess
