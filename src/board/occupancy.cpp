/*
 * Zeroes every line's figure count for a board of side n.
 */
#include "board/occupancy.h"

namespace chess {

void Occupancy::reset(int n) {
    // count() numbers diagonals from this side.
    side = n;
    for (RowBits& row : cells) row.reset_all(n);
    rows_changed.reset_all(n);
    on_row.fill(0);
    on_column.fill(0);
    on_diagonal.fill(0);
    on_anti_diagonal.fill(0);
}

}  // namespace chess
