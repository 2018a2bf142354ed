#include "search/king_room.h"

#include <algorithm>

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

}  // namespace chess
