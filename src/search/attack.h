// Whether one more figure may stand on a cell of the current board. Each
// kind of figure is described by its reach: the lines through the cell on
// which any figure attacks it, and the single cells from which a figure
// attacks it. The five tests, and the candidate sets that the searches walk,
// are all read from that description and the board's occupancy.
#pragma once

#include <span>

#include "board/bits.h"

namespace chess {

struct Offset {
    int rows, columns;
};

struct Reach {
    bool row, column, diagonal, anti_diagonal;  // lines on which a figure attacks
    bool reads_tested_cell;  // a figure on the tested cell itself counts against it
    std::span<const Offset> cells;  // cells, relative to the tested one, from which a figure attacks
};

extern const Reach queen_reach, rook_reach, bishop_reach, knight_reach, king_reach;

/// True when a figure of the kind may stand on (row, column): no figure that
/// the reach covers stands on the board. 0 <= row, column < SIZE.
bool may_stand(const Reach& reach, int row, int column);

bool check_queen(int row, int column);
bool check_rook(int row, int column);
bool check_bishop(int row, int column);
bool check_knight(int row, int column);
bool check_king(int row, int column);

/// The columns 64 * word .. 64 * word + 63 of `row` on which may_stand()
/// holds, as bits; exact for every empty cell of the row.
Word free_in_row(const Reach& reach, int row, int word);

/// The cells of anti-diagonal `k` on which a bishop may stand, as bits by
/// position in its walk from the largest row upward; positions
/// 64 * word .. 64 * word + 63. Exact for every empty cell of the line.
Word free_on_anti_diagonal(int k, int word);

}  // namespace chess
