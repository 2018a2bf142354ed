// Whether one more figure may stand on a cell of a board. Each
// kind of figure is described by its reach: the lines through the cell on
// which any figure attacks it, and the single cells from which a figure
// attacks it. The five tests, the cells the king and knight searches walk
// and the king bound are read from that description and the board's bit
// rows; the searches by lines carry masks of their own, derived from the
// bit rows where a level is entered from outside.
#pragma once

#include <span>

#include "board/bits.h"
#include "board/position.h"

namespace chess {

/// Cells relative to the tested one: every (row + r, column + c) for r in
/// `rows` and c in `columns`. Rows that share their columns are grouped, so
/// that the candidate bits take the rows' union once and shift it.
struct CellGroup {
    std::span<const int> rows;
    std::span<const int> columns;
};

/// A figure on the tested cell itself counts against it exactly where the
/// reach covers that cell: the row (queen, rook) or the cell group (king).
struct Reach {
    bool row, column, diagonal, anti_diagonal;  // lines on which a figure attacks
    std::span<const CellGroup> cells;           // cells from which a figure attacks
};

inline constexpr int one_either_side[] = {-1, 0, 1};
inline constexpr int step_one[] = {-1, 1};
inline constexpr int step_two[] = {-2, 2};
inline constexpr CellGroup king_cells[] = {{one_either_side, one_either_side}};
inline constexpr CellGroup knight_cells[] = {{step_one, step_two}, {step_two, step_one}};

inline constexpr Reach queen_reach{true, true, true, true, {}};
inline constexpr Reach rook_reach{true, true, false, false, {}};
inline constexpr Reach bishop_reach{false, false, true, true, {}};
inline constexpr Reach knight_reach{false, false, false, false, knight_cells};
inline constexpr Reach king_reach{false, false, false, false, king_cells};

/// The columns 64 * word .. 64 * word + 63 of `row` on which a figure of the
/// kind may stand, as bits, on `board`, of side n: no figure that the reach
/// covers stands on it. A line is read across the whole board; a cell group,
/// from the neighbour rows' bits shifted so that they line up with the cells
/// they attack. Inline, so that a search for one kind gets it unrolled for
/// that kind.
[[gnu::always_inline]] inline Word free_in_row(const Reach& reach, const Position& board, int n, int row, int word) {
    const int first = word * word_bits;
    const auto row_bits = [&board](int r) -> const RowBits& { return board.rows[static_cast<std::size_t>(r)]; };
    Word attacked = 0;
    if (reach.row && !row_bits(row).none()) attacked = ~Word{0};
    if (reach.column || reach.diagonal || reach.anti_diagonal)
        for (int r = 0; r < n; ++r) {
            if (r == row) continue;  // the tested row is the row line's, or a bishop's own
            const RowBits& cells = row_bits(r);
            if (reach.column) attacked |= cells.word(word);
            if (reach.diagonal) attacked |= cells.window(first - (row - r));       // column - row kept
            if (reach.anti_diagonal) attacked |= cells.window(first + (row - r));  // column + row kept
        }
    for (const CellGroup& group : reach.cells) {
        Word rows_union[3] = {0, 0, 0};  // words word - 1, word, word + 1 of the group's rows
        for (const int r : group.rows) {
            if (row + r < 0 || row + r >= n) continue;
            for (int w = 0; w < 3; ++w) rows_union[w] |= row_bits(row + r).word(word - 1 + w);
        }
        for (const int c : group.columns) {
            if (c > 0) attacked |= (rows_union[1] >> c) | (rows_union[2] << (word_bits - c));
            if (c < 0) attacked |= (rows_union[1] << -c) | (rows_union[0] >> (word_bits + c));
            if (c == 0) attacked |= rows_union[1];
        }
    }
    return ~attacked & low_bits(n - first);
}

/// True when a figure of the kind may stand on (row, column) of the
/// program-wide board. 0 <= row, column < SIZE.
bool may_stand(const Reach& reach, int row, int column);

bool check_queen(int row, int column);
bool check_rook(int row, int column);
bool check_bishop(int row, int column);
bool check_knight(int row, int column);
bool check_king(int row, int column);

}  // namespace chess
