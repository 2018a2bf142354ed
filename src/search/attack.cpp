#include "search/attack.h"

#include "board/state.h"

namespace chess {

namespace {

bool on_board(int row, int column) { return row >= 0 && row < SIZE && column >= 0 && column < SIZE; }

int figures_on(const Occupancy::LineCounts& counts, int line) { return counts[static_cast<std::size_t>(line)]; }

}  // namespace

bool may_stand(const Reach& reach, int row, int column) {
    // A test that does not read the tested cell does not count its figure
    // on the lines through it either.
    const int own = !reach.reads_tested_cell && occupancy.cells[static_cast<std::size_t>(row)].test(column) ? 1 : 0;
    const Lines l = lines_of(SIZE, row, column);
    if ((reach.row && figures_on(occupancy.on_row, l.row) > own) ||
        (reach.column && figures_on(occupancy.on_column, l.column) > own) ||
        (reach.diagonal && figures_on(occupancy.on_diagonal, l.diagonal) > own) ||
        (reach.anti_diagonal && figures_on(occupancy.on_anti_diagonal, l.anti_diagonal) > own))
        return false;
    for (const CellGroup& group : reach.cells)
        for (const int r : group.rows)
            for (const int c : group.columns)
                if (on_board(row + r, column + c) &&
                    occupancy.cells[static_cast<std::size_t>(row + r)].test(column + c))
                    return false;
    return true;
}

bool check_queen(int row, int column) { return may_stand(queen_reach, row, column); }
bool check_rook(int row, int column) { return may_stand(rook_reach, row, column); }
bool check_bishop(int row, int column) { return may_stand(bishop_reach, row, column); }
bool check_knight(int row, int column) { return may_stand(knight_reach, row, column); }
bool check_king(int row, int column) { return may_stand(king_reach, row, column); }

}  // namespace chess
