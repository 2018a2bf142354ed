// The figures standing on a board, in the two forms the program reads: bit
// rows, from which the attack tests and whatever a search needs of the
// figures standing are read, and the text of the result block that shows
// them. Every search owns one, changed only by place() and remove(), each
// the exact inverse of the other.
#pragma once

#include <array>
#include <vector>

#include "board/bits.h"
#include "board/block.h"

namespace chess {

/// The largest board side the program builds: its board, every result block
/// and every row of bits fit in memory many times over.
inline constexpr int largest_side = 1000;

using RowBits = BitSet<words_for(largest_side)>;  // the cells of one row

/// The rows are a fixed array rather than allocated per board, so that
/// reading a neighbour row costs no pointer chase.
struct Position {
    std::array<RowBits, largest_side> rows;  // bit c of rows[r]: a figure on (r, c)
    BlockText block;                         // the result block of the figures standing

    /// The empty board of side n.
    void reset(int n);
    bool holds(int row, int column) const { return rows[static_cast<std::size_t>(row)].test(column); }

    /// Puts a figure on the empty cell (row, column), in its bit row and in
    /// the result text.
    [[gnu::always_inline]] void place(int row, int column) {
        rows[static_cast<std::size_t>(row)].set(column);
        block.show(row, column, true);
    }
    /// Takes the figure off the cell (row, column).
    [[gnu::always_inline]] void remove(int row, int column) {
        rows[static_cast<std::size_t>(row)].clear(column);
        block.show(row, column, false);
    }

private:
    int side_ = largest_side;  // rows from here on hold no figure
};

/// The cells (row * n + column) that hold a figure on the board of side n,
/// in row-major order; those before `cell` alone.
std::vector<int> cells_standing(const Position& board, int n);
std::vector<int> cells_standing_before(const Position& board, int n, int cell);

}  // namespace chess
