// A fresh board of a given side for a test, and a reporter that keeps the
// placements a search hands it, each as its occupied cells in row-major
// order.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/reporter.h"
#include "board/state.h"
#include "board/store.h"
#include "search/task.h"

namespace chess::testing {

using Placement = std::vector<std::pair<int, int>>;

/// The board the tests hand to the searches: one, as a worker has one.
inline Position& search_board() {
    static Position board;
    return board;
}

/// The figures standing on `board`, of side SIZE, in row-major order.
inline Placement figures_standing(const Position& board) {
    Placement cells;
    for (const int cell : cells_standing(board, SIZE)) cells.emplace_back(cell / SIZE, cell % SIZE);
    return cells;
}

/// Counts every placement it is handed and keeps the first `kept` in full;
/// ends the search after `first` placements (never for 0).
class Collector final : public Reporter {
public:
    explicit Collector(std::size_t kept = 64, long long first = 0) : kept_(kept), first_(first) {}

    bool report(Position& board) override {
        if (placements.size() < kept_) placements.push_back(figures_standing(board));
        return ++count != first_;
    }
    void report_count(std::uint64_t placements_counted) override {
        count += static_cast<long long>(placements_counted);
    }

    long long count = 0;
    std::vector<Placement> placements;

private:
    std::size_t kept_;
    long long first_;
};

/// The empty board of side `side`, as the dialogue builds it, and the
/// searches' board emptied for that side.
inline void new_board(int side) {
    SIZE = side;
    null_board();
    search_board().reset(side);
}

/// A task for the searches' board.
inline Task task_for(int side, int amount, Reporter& reporter) { return {side, amount, reporter, search_board()}; }

/// Whether the searches left their board as they found it, empty, with the
/// program-wide board untouched.
inline bool board_is_empty() {
    for (Position* board : {&search_board(), &position}) {
        for (const RowBits& row : board->rows)
            if (!row.none()) return false;
        if (board->block.numbered(0).find('+') != std::string_view::npos) return false;
    }
    for (const auto& row : chess_board)
        for (const std::int32_t cell : row)
            if (cell != 0) return false;
    return true;
}

}  // namespace chess::testing
