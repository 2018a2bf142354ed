// A fresh board of a given side for a test, and the placements a search
// reports on it, each as its occupied cells in row-major order.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"

namespace chess::testing {

using Placement = std::vector<std::pair<int, int>>;

inline std::vector<Placement>& found() {
    static std::vector<Placement> placements;
    return placements;
}
inline long long& found_count() {
    static long long count = 0;
    return count;
}

// Keeps the first few placements in full and counts all of them.
inline void collect_placement() {
    if (++found_count() > 64) return;
    Placement cells;
    for (int r = 0; r < SIZE; ++r)
        for (int c = 0; c < SIZE; ++c)
            if (chess_board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 0) cells.emplace_back(r, c);
    found().push_back(cells);
}

inline void new_board(int side, int amount = 0) {
    SIZE = side;
    quantity = amount;
    null_board();
    found().clear();
    found_count() = 0;
    report_placement = collect_placement;
}

inline bool board_is_empty() {
    for (const auto& row : chess_board)
        for (const int cell : row)
            if (cell != 0) return false;
    for (const RowBits& row : position.rows)
        if (!row.none()) return false;
    return position.block.numbered(0).find('+') == std::string_view::npos;
}

}  // namespace chess::testing
