// The board: built once for the accepted size, changed only by place() and
// remove(), each the exact inverse of the other.
#pragma once

#include "board/state.h"

namespace chess {

/// Builds the SIZE x SIZE board with every cell empty (SIZE >= 0).
void null_board();

/// Puts a figure on the empty cell (row, column): on the board, in its bit
/// row and in the result text.
[[gnu::always_inline]] inline void place(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 1;
    position.rows[static_cast<std::size_t>(row)].set(column);
    position.block.show(row, column, true);
}

/// Takes the figure off the cell (row, column).
[[gnu::always_inline]] inline void remove(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 0;
    position.rows[static_cast<std::size_t>(row)].clear(column);
    position.block.show(row, column, false);
}

}  // namespace chess
