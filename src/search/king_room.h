// The room for kings: at least the most kings that can still stand on what
// is left of a search's walk. A level returns at once when it needs more
// than that, so no subtree that cannot hold a result is entered; the room
// never undercounts, so no result is lost and the order is untouched.
#pragma once

#include <algorithm>
#include <vector>

#include "board/bits.h"
#include "board/position.h"
#include "search/attack.h"

namespace chess {

/// For each cell index i = row * n + column of a board of side n, and for
/// n * n: at least the most mutually non-attacking kings on the cells
/// i .. n^2 - 1 of an empty board. Never rises with i.
std::vector<int> king_room_table(int n);

/// At least the most kings that can still be added on the cells from
/// (row, column) on, in row-major order, of `board`, of side n,
/// where every king stands before (row, column) or on it; `table` is
/// king_room_table(n), and `first_open` the cells of `row` from `column` on
/// in word column / 64 on which a king may stand (as free_in_row() has
/// them). Inline, as the kings' search asks it at every level.
///
/// Cut into blocks of 2 x 2 (or 1 x 2) cells, any stretch of the board
/// holds one king at most in each block that still has a free cell. Two
/// cuts are counted, and the smaller count kept: row `row` alone, then the
/// rows below as the table has them; or rows `row` and `row + 1` together,
/// then the rows from `row + 2` on. Either sees the cells next to the kings
/// placed so far, which the table for the empty board cannot.
inline int king_room(const Position& board, int n, int row, int column, Word first_open,
                     const std::vector<int>& table) {
    constexpr Word left_of_each_pair = 0x5555555555555555;
    const auto pairs_open = [](Word open) { return count_bits((open | (open >> 1)) & left_of_each_pair); };
    const RowBits& kings = board.rows[static_cast<std::size_t>(row)];
    const int first_word = column / word_bits;
    int alone = 0;   // blocks of row `row`
    int paired = 0;  // blocks of rows `row` and `row + 1`
    for (int w = 0; w < words_for(n); ++w) {
        Word open = 0;
        if (w == first_word) open = first_open;
        if (w > first_word) open = free_in_row(king_reach, board, n, row, w);
        alone += pairs_open(open);
        // No king stands below `row`: the next row is free but next to them.
        if (row + 1 < n) {
            const Word here = kings.word(w);
            const Word next_to = here | (here << 1) | (here >> 1) | (kings.word(w - 1) >> (word_bits - 1)) |
                                 (kings.word(w + 1) << (word_bits - 1));
            open |= ~next_to & low_bits(n - w * word_bits);
        }
        paired += pairs_open(open);
    }
    const auto from_row = [&](int r) { return r < n ? table[static_cast<std::size_t>(r * n)] : 0; };
    return std::min(
        {table[static_cast<std::size_t>(row * n + column)], alone + from_row(row + 1), paired + from_row(row + 2)});
}

}  // namespace chess
