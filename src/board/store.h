// The program-wide board: built once for the accepted size. place() and
// remove() change it, each the exact inverse of the other, keeping
// `chess_board` and `position` in step. The searches work on boards of their
// own (board/position.h), and leave this one as the dialogue built it.
#pragma once

#include "board/state.h"

namespace chess {

/// Builds the SIZE x SIZE board with every cell empty (SIZE >= 0).
void null_board();

/// Puts a figure on the empty cell (row, column) of the program-wide board.
inline void place(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 1;
    position.place(row, column);
}

/// Takes the figure off the cell (row, column) of the program-wide board.
inline void remove(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 0;
    position.remove(row, column);
}

}  // namespace chess
