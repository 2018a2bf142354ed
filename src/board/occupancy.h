// Which cells and lines of the board hold a figure, kept beside the board so
// that every attack test and every candidate set is a few word operations.
#pragma once

#include <vector>

#include "board/bits.h"

namespace chess {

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
inline int diagonal_along_anti_bit(int n, int d) { return (d % 2) * n + d / 2; }

struct Occupancy {
    int side = 0;
    std::vector<Bits> cells;  // per row: bit c set when (row, c) holds a figure
    // Figures on each line; two figures may share a line (kings, knights).
    std::vector<int> on_row, on_column, on_diagonal, on_anti_diagonal;
    // Bit set when the line holds at least one figure.
    Bits rows, columns, diagonals, anti_diagonals, diagonals_along_anti;

    void reset(int n);
    void add(int row, int column) { count(row, column, +1); }
    void take(int row, int column) { count(row, column, -1); }

private:
    // Counts one more (step +1) or one fewer (step -1) figure on each line
    // through the cell, and keeps each line's bit equal to "count > 0".
    void count(int row, int column, int step) {
        const Lines l = lines_of(side, row, column);
        Bits& cell_row = cells[static_cast<std::size_t>(row)];
        if (step > 0)
            cell_row.set(column);
        else
            cell_row.clear(column);
        count_on_line(on_row, rows, l.row, step);
        count_on_line(on_column, columns, l.column, step);
        count_on_line(on_diagonal, diagonals, l.diagonal, step);
        count_on_line(on_anti_diagonal, anti_diagonals, l.anti_diagonal, step);
        diagonals_along_anti.assign(diagonal_along_anti_bit(side, l.diagonal), diagonals.test(l.diagonal));
    }

    static void count_on_line(std::vector<int>& counts, Bits& occupied, int line, int step) {
        int& count = counts[static_cast<std::size_t>(line)];
        count += step;
        occupied.assign(line, count > 0);
    }
};

}  // namespace chess
