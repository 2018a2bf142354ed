// A fresh board of a given side for a test, and a reporter that keeps the
// placements a search hands it, each as its occupied cells in row-major
// order.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "board/reporter.h"
#include "board/state.h"
#include "board/store.h"

namespace chess::testing {

using Placement = std::vector<std::pair<int, int>>;

/// The figures on the program's board, read cell by cell.
inline Placement figures_standing() {
    Placement cells;
    for (std::size_t r = 0; r < chess_board.size(); ++r)
        for (std::size_t c = 0; c < chess_board[r].size(); ++c)
            if (chess_board[r][c] != 0) cells.emplace_back(static_cast<int>(r), static_cast<int>(c));
    return cells;
}

/// Counts every placement it is handed and keeps the first `kept` in full;
/// ends the search after `first` placements (never for 0).
class Collector final : public Reporter {
public:
    explicit Collector(std::size_t kept = 64, long long first = 0) : kept_(kept), first_(first) {}

    bool report(Position& /*board*/) override {
        if (placements.size() < kept_) placements.push_back(figures_standing());
        return ++count != first_;
    }

    long long count = 0;
    std::vector<Placement> placements;

private:
    std::size_t kept_;
    long long first_;
};

/// The empty board of side `side`, as the dialogue builds it.
inline void new_board(int side) {
    SIZE = side;
    null_board();
}

inline bool board_is_empty() {
    if (!figures_standing().empty()) return false;
    for (const RowBits& row : position.rows)
        if (!row.none()) return false;
    return position.block.numbered(0).find('+') == std::string_view::npos;
}

}  // namespace chess::testing
