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
                if (on_board(row + r, column + c) && occupancy.cells[static_cast<std::size_t>(row + r)].test(column + c))
                    return false;
    return true;
}

bool check_queen(int row, int column) { return may_stand(queen_reach, row, column); }
bool check_rook(int row, int column) { return may_stand(rook_reach, row, column); }
bool check_bishop(int row, int column) { return may_stand(bishop_reach, row, column); }
bool check_knight(int row, int column) { return may_stand(knight_reach, row, column); }
bool check_king(int row, int column) { return may_stand(king_reach, row, column); }

// Walking an anti-diagonal upward, each step moves the diagonal index by 2;
// diagonals_along_anti keeps each parity's diagonals side by side, so the
// walk meets them bit after bit.
Word free_on_anti_diagonal(int k, int word) {
    if (occupancy.anti_diagonals.test(k)) return 0;
    const int first_row = k < SIZE ? k : SIZE - 1;
    const int first_column = k - first_row;
    const int length = k < SIZE ? k + 1 : 2 * SIZE - 1 - k;
    const int first_diagonal = first_column - first_row + SIZE - 1;
    const int first = word * word_bits;
    const Word attacked = occupancy.diagonals_along_anti.window(diagonal_along_anti_bit(SIZE, first_diagonal) + first);
    return ~attacked & low_bits(length - first);
}

}  // namespace chess
