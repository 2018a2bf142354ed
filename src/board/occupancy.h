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

using RowBits = BitSet<words_for(largest_side)>;       // the cells of one row
using LineBits = BitSet<words_for(2 * largest_side)>;  // one bit per line of a direction

/// Line indices of a cell on a board of side n: the row, the column, the
/// diagonal (column - row + n - 1) and the anti-diagonal (row + column).
struct Lines {
    int row, column, diagonal, anti_diagonal;
};

inline Lines lines_of(int n, int row, int column) {
    return {row, column, column - row + n - 1, row + column};
}

/// Bit of diagonal d in `diagonals_along_anti`: the diagonals of one parity
/// side by side, so that the cells of an anti-diagonal, walked upward, meet
/// consecutive bits.
inline int diagonal_along_anti_bit(int n, int d) {
    const auto u = static_cast<unsigned>(d);
    return static_cast<int>((u % 2) * static_cast<unsigned>(n) + u / 2);
}

/// Kept in fixed arrays rather than allocated per board: placing and taking
/// a figure then touches memory at known places only.
struct Occupancy {
    using LineCounts = std::array<int, 2 * largest_side>;

    int side = 0;
    RowBits rows_changed;  // rows whose figures changed since a result block last looked at them
    std::array<RowBits, largest_side> cells;  // per row: bit c set when (row, c) holds a figure
    // Figures on each line; two figures may share a line (kings, knights).
    LineCounts on_row, on_column, on_diagonal, on_anti_diagonal;
    // Bit set when the line holds at least one figure.
    LineBits rows, columns, diagonals, anti_diagonals, diagonals_along_anti;

    void reset(int n);

    /// A figure comes onto (row, column): every line through it now holds one.
    void add(int row, int column) {
        const Lines l = lines_of(side, row, column);
        rows_changed.set(row);
        cells[static_cast<std::size_t>(row)].set(column);
        ++on_row[static_cast<std::size_t>(l.row)];
        ++on_column[static_cast<std::size_t>(l.column)];
        ++on_diagonal[static_cast<std::size_t>(l.diagonal)];
        ++on_anti_diagonal[static_cast<std::size_t>(l.anti_diagonal)];
        rows.set(l.row);
        columns.set(l.column);
        diagonals.set(l.diagonal);
        anti_diagonals.set(l.anti_diagonal);
        diagonals_along_anti.set(diagonal_along_anti_bit(side, l.diagonal));
    }

    /// The figure on (row, column) goes: a line keeps its bit while another
    /// figure stands on it.
    void take(int row, int column) {
        const Lines l = lines_of(side, row, column);
        rows_changed.set(row);
        cells[static_cast<std::size_t>(row)].clear(column);
        if (--on_row[static_cast<std::size_t>(l.row)] == 0) rows.clear(l.row);
        if (--on_column[static_cast<std::size_t>(l.column)] == 0) columns.clear(l.column);
        if (--on_diagonal[static_cast<std::size_t>(l.diagonal)] == 0) {
            diagonals.clear(l.diagonal);
            diagonals_along_anti.clear(diagonal_along_anti_bit(side, l.diagonal));
        }
        if (--on_anti_diagonal[static_cast<std::size_t>(l.anti_diagonal)] == 0) anti_diagonals.clear(l.anti_diagonal);
    }
};

}  // namespace chess
