// Kings and knights may share a row, so their search walks the cells one by
// one in row-major order. A level places one figure on some cell at or after
// its start and leaves the rest of the walk, behind that figure, to deeper
// levels; placements therefore come out in lexicographic row-major order of
// their figures. A placement is reported on entry to the level after its
// last figure, and for no figures at all on entry to the first level.
#include "search/search.h"

#include <algorithm>

#include "board/state.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/king_room.h"
#include "search/knight_room.h"
#include "search/walk.h"

namespace chess {

namespace {

int room_in_table(int n, int row, int column, const std::vector<int>& table) {
    return table[static_cast<std::size_t>(row * n + column)];
}

// What the search needs to know of a kind: whose attacks it avoids, the
// table of the most figures that fit on the cells from each one on of an
// empty board, the most that still fit from a cell on of the current board
// (the table itself, or for kings a sharper count that sees the kings
// already placed), and whether it keeps the exact room of the cells still
// open as it goes (knights: search/knight_room.h).
struct CellKind {
    const Reach& reach;
    std::vector<int> (*table)(int n);
    int (*room)(int n, int row, int column, const std::vector<int>& table);
    bool keeps_open_cells;
};

constexpr CellKind kings{king_reach, king_room_table, king_room, false};
constexpr CellKind knights{knight_reach, knight_room_table, room_in_table, true};

// One search serves both kinds; it is made once per kind, so that the
// kind's reach is unrolled into the candidate bits. Its levels are frames on
// a stack of its own rather than calls: a board of side 1000 may hold half a
// million knights, far deeper than the call stack goes.
template <const CellKind& kind>
class CellSearch {
public:
    CellSearch(const Task& task, const std::vector<int>& table)
        : walk_(task), n_(task.side), amount_(task.amount), table_(table) {}

    SearchCounts run(int depth, int row, int column) {
        base_depth_ = depth;
        // One frame per figure still needed, and one that reports: taken
        // now, so that a board too large for memory fails before its first
        // result rather than after.
        const long long cells_left = static_cast<long long>(n_) * n_ - (static_cast<long long>(row) * n_ + column);
        frames_.reserve(static_cast<std::size_t>(std::clamp<long long>(amount_ - depth, 0, cells_left) + 1));
        if constexpr (kind.keeps_open_cells) {
            open_from(row * n_ + column);
            with_room_ = worth_keeping(amount_ - depth);
            if (with_room_) keep_matching_if_tight(row * n_ + column, amount_ - depth);
        }
        if (!enter(depth, row, column)) return walk_.counts();
        while (!frames_.empty()) {
            if (!walk_.go_on()) {
                unwind();
                break;
            }
            Frame& frame = frames_.back();
            if (frame.placed >= 0) {
                remove(frame.row, frame.placed);
                if (with_room()) open_.undo_to(frame.before_figure);
            }
            frame.placed = -1;
            if (!next_candidate(frame)) {
                leave();
                continue;
            }
            const int depth_now = base_depth_ + static_cast<int>(frames_.size()) - 1;
            const int cell = frame.row * n_ + frame.placed;
            // The rest of the walk has too little room for what is still
            // needed; every later cell has less.
            if (table_[static_cast<std::size_t>(cell) + 1] < amount_ - depth_now - 1) {
                leave();
                continue;
            }
            if (with_room() && !room_with_knight(frame, cell, amount_ - depth_now)) continue;
            place(frame.row, frame.placed);
            enter(depth_now + 1, (cell + 1) / n_, (cell + 1) % n_);
        }
        return walk_.counts();
    }

private:
    // One level: the column of `row` its figure stands on (-1 for none yet) and the
    // candidates of its current row and word not yet tried. Knights: the open
    // cells' log on entry and before the figure, and the first cell of the
    // walk this level has not yet closed.
    struct Frame {
        int row, word, placed;
        Word candidates;
        KnightRoom::Mark on_entry, before_figure;
        int unpassed;
        std::uint64_t results_at_start;
    };

    // Far from the most that fit, the table for the empty board prunes as
    // much as the search can use, and keeping the open cells costs more
    // than it saves: the room is kept only for searches that want at least
    // this share of what fits on the cells open at the start.
    bool worth_keeping(int needed) const {
        constexpr int share_percent = 75;
        return 100 * static_cast<long long>(needed) >=
               share_percent * static_cast<long long>(open_.one_colour_knights());
    }
    bool with_room() const { return kind.keeps_open_cells && with_room_; }

    // The open cells for a search that starts at `start`: those from there
    // on that no knight standing attacks.
    void open_from(int start) {
        open_.reset(n_);
        for (int cell = 0; cell < start; ++cell) {
            open_.close(cell);
            if (position.holds(cell / n_, cell % n_)) open_.close_attacked_from(cell);
        }
    }

    // The walk passes the cells before `cell`; a knight on `cell` closes it
    // and the cells it attacks. True, with the cells so closed, when what is
    // still `needed` (this knight included) then fits; otherwise the cells
    // after `cell` are open again, and when even all the cells from `cell`
    // on lack room the level is left.
    bool room_with_knight(Frame& frame, int cell, int needed) {
        for (; frame.unpassed < cell; ++frame.unpassed) open_.close(frame.unpassed);
        keep_matching_if_tight(cell, needed);
        if (open_.matching_kept() && open_.most_knights() < needed) {
            frame.placed = -1;
            leave();
            return false;
        }
        frame.before_figure = open_.mark();
        if (needed == 1) return true;  // the level after it only reports
        open_.close(cell);
        open_.close_attacked_from(cell);
        if (!open_.matching_kept() || open_.most_knights() >= needed - 1) return true;
        open_.undo_to(frame.before_figure);
        frame.placed = -1;
        return false;
    }

    // While many more cells of one colour are open than knights needed, no
    // bound can prune and the matching is not kept: every level entered
    // then leads to a result, as a knight closes one cell of its own colour
    // and at most four of the other after it. From the level where that
    // margin gets small on, it is kept for every level below.
    void keep_matching_if_tight(int from, int needed) {
        constexpr int margin = 2;
        if (!open_.matching_kept() && needed + margin >= open_.one_colour_knights()) open_.keep_matching(from);
    }

    // The level ends: the cells it closed open again.
    void leave() {
        if (with_room()) open_.undo_to(frames_.back().on_entry);
        walk_.level_done(frames_.back().results_at_start);
        frames_.pop_back();
    }

    // The search is to end: every figure standing comes off, level by level.
    void unwind() {
        while (!frames_.empty()) {
            if (frames_.back().placed >= 0) remove(frames_.back().row, frames_.back().placed);
            leave();
        }
    }

    // Every level starts one cell after the figure placed last; for kings
    // that walks the same cells as starting on the king placed last, whose
    // own test rejects that cell. A placement is complete on entry to the
    // level after its last figure; every extension of it would hold too
    // many figures.
    bool enter(int depth, int row, int column) {
        if (!walk_.enter_level()) return false;
        if (depth == amount_) {
            walk_.report();
            return false;
        }
        const int needed = amount_ - depth;
        if (needed < 0 || row >= n_ || needed > kind.room(n_, row, column, table_)) return false;
        if (with_room() && open_.matching_kept() && needed > open_.most_knights()) return false;
        const int word = column / word_bits;
        const KnightRoom::Mark mark = with_room() ? open_.mark() : 0;
        frames_.push_back({row, word, -1, free_in_row(kind.reach, n_, row, word) & ~low_bits(column % word_bits), mark,
                           mark, row * n_ + column, walk_.results()});
        return true;
    }

    // Moves the frame to its next candidate cell, in row-major order, and
    // takes it as `placed`. False at the end of the board.
    bool next_candidate(Frame& frame) const {
        while (frame.candidates == 0) {
            if (++frame.word == words_for(n_)) {
                frame.word = 0;
                if (++frame.row == n_) return false;
            }
            frame.candidates = free_in_row(kind.reach, n_, frame.row, frame.word);
        }
        frame.placed = frame.word * word_bits + std::countr_zero(frame.candidates);
        frame.candidates &= frame.candidates - 1;
        return true;
    }

    Walk walk_;
    const int n_;
    const int amount_;
    const std::vector<int>& table_;  // kind.table()
    KnightRoom open_;                // knights: the cells still open
    bool with_room_ = false;         // knights: open_ is kept
    std::vector<Frame> frames_;
    int base_depth_ = 0;
};

// The table is made once per search; levels below share it.
template <const CellKind& kind>
SearchCounts run_cells(const Task& task, int depth, int row, int column) {
    const std::vector<int> table = kind.table(task.side);
    return CellSearch<kind>(task, table).run(depth, row, column);
}

}  // namespace

SearchCounts king(const Task& task, int depth, int row, int column) {
    return run_cells<kings>(task, depth, row, column);
}
SearchCounts knight(const Task& task, int depth, int row, int column) {
    return run_cells<knights>(task, depth, row, column);
}

SearchCounts place_kings(const Task& task) { return king(task, 0, 0, 0); }
SearchCounts place_knights(const Task& task) { return knight(task, 0, 0, 0); }

}  // namespace chess
