// The board: built once for the accepted size, changed only by place() and
// remove(), each the exact inverse of the other.
#pragma once

namespace chess {

/// Builds the SIZE x SIZE board with every cell empty (SIZE >= 0).
void null_board();

/// Puts a figure on the empty cell (row, column).
void place(int row, int column);

/// Takes the figure off the cell (row, column).
void remove(int row, int column);

}  // namespace chess
