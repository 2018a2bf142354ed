#include "search/king_room.h"

#include <algorithm>

#include "search/attack.h"

namespace chess {

namespace {

int ceil_half(int n) { return (n + 1) / 2; }

// Kings: split the cells into blocks of at most 2 x 2, each of which holds
// one king at most. Two ways to pair the rows; either is a bound.
int king_bound(int n, int row, int column) {
    const int rows_below = n - 1 - row;
    const int width = n - column;
    const int row_alone = ceil_half(width) + ceil_half(rows_below) * ceil_half(n);
    if (rows_below == 0) return row_alone;
    const int paired = ceil_half(width) + ceil_half(column) + ceil_half(rows_below - 1) * ceil_half(n);
    return std::min(row_alone, paired);
}

// A region holds no more than any region that contains it.
std::vector<int> never_rising(std::vector<int> room) {
    for (std::size_t i = room.size() - 1; i > 0; --i) room[i] = std::min(room[i], room[i - 1]);
    return room;
}

}  // namespace

std::vector<int> king_room_table(int n) {
    std::vector<int> room(static_cast<std::size_t>(n) * n + 1, 0);
    for (int i = 0; i < n * n; ++i) room[static_cast<std::size_t>(i)] = king_bound(n, i / n, i % n);
    return never_rising(room);
}

// Cut into blocks of 2 x 2 (or 1 x 2) cells, any stretch of the board
// holds one king at most in each block that still has a free cell. Two
// cuts are counted, and the smaller count kept: row `row` alone, then the
// rows below as the table has them; or rows `row` and `row + 1` together,
// then the rows from `row + 2` on. Either sees the cells next to the kings
// placed so far, which the table for the empty board cannot.
int king_room(int n, int row, int column, const std::vector<int>& table) {
    constexpr Word left_of_each_pair = 0x5555555555555555;
    const auto pairs_open = [](Word open) { return count_bits((open | (open >> 1)) & left_of_each_pair); };
    int alone = 0;   // blocks of row `row`
    int paired = 0;  // blocks of rows `row` and `row + 1`
    for (int w = 0; w < words_for(n); ++w) {
        Word open = w < column / word_bits ? 0 : free_in_row(king_reach, n, row, w);
        if (w == column / word_bits) open &= ~low_bits(column % word_bits);
        alone += pairs_open(open);
        if (row + 1 < n) open |= free_in_row(king_reach, n, row + 1, w);
        paired += pairs_open(open);
    }
    const auto from_row = [&](int r) { return r < n ? table[static_cast<std::size_t>(r * n)] : 0; };
    return std::min(
        {table[static_cast<std::size_t>(row * n + column)], alone + from_row(row + 1), paired + from_row(row + 2)});
}

}  // namespace chess
