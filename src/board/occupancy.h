// Which cells and lines of the board hold a figure, kept beside the board so
// that every attack test and every candidate set is a few word operations.
#pragma once

#include <array>
#include <cstdint>

#include "board/bits.h"

namespace chess {

/// The largest board side the program builds: its board, every result block
/// and every line mask fit in memory many times over.
inline constexpr int largest_side = 1000;

using RowBits = BitSet<words_for(largest_side)>;  // the cells of one row

/// Line indices of a cell on a board of side n: the row, the column, the
/// diagonal (column - row + n - 1) and the anti-diagonal (row + column).
struct Lines {
    int row, column, diagonal, anti_diagonal;
};

inline Lines lines_of(int n, int row, int column) { return {row, column, column - row + n - 1, row + column}; }

/// Kept in fixed arrays rather than allocated per board: placing and taking
/// a figure then touches memory at known places only. The searches for
/// queens, rooks and bishops carry masks of the lines they have filled
/// themselves; the counts here answer the attack tests for any board.
struct Occupancy {
    using LineCounts = std::array<int, std::size_t{2} * largest_side>;

    int side = 0;
    RowBits rows_changed;                     // rows whose figures changed since a result block last looked at them
    std::array<RowBits, largest_side> cells;  // per row: bit c set when (row, c) holds a figure
    // Figures on each line; two figures may share a line (kings, knights).
    LineCounts on_row, on_column, on_diagonal, on_anti_diagonal;

    void reset(int n);

    /// A figure comes onto (row, column), or goes from it (step -1).
    [[gnu::always_inline]] void count(int row, int column, int step) {
        const Lines l = lines_of(side, row, column);
        rows_changed.set(row);
        on_row[static_cast<std::size_t>(l.row)] += step;
        on_column[static_cast<std::size_t>(l.column)] += step;
        on_diagonal[static_cast<std::size_t>(l.diagonal)] += step;
        on_anti_diagonal[static_cast<std::size_t>(l.anti_diagonal)] += step;
    }
    [[gnu::always_inline]] void add(int row, int column) {
        cells[static_cast<std::size_t>(row)].set(column);
        count(row, column, +1);
    }
    [[gnu::always_inline]] void take(int row, int column) {
        cells[static_cast<std::size_t>(row)].clear(column);
        count(row, column, -1);
    }
};

}  // namespace chess
