// Kings and knights may share a row, so their search walks the cells one by
// one in row-major order. A level places one figure on some cell at or after
// its start and leaves the rest of the walk, behind that figure, to deeper
// levels; placements therefore come out in lexicographic row-major order of
// their figures. A placement is reported on entry to the level after its
// last figure, and for no figures at all on entry to the first level.
#include "search/search.h"

#include "board/state.h"
#include "board/stop.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/capacity.h"

namespace chess {

namespace {

// Most figures still to fit from (row, column) on: the table for the empty
// board, or for kings the sharper count that sees the kings already placed.
using Room = int (*)(int row, int column, const std::vector<int>& capacity);

int room_in_table(int row, int column, const std::vector<int>& capacity) {
    return capacity[static_cast<std::size_t>(row * SIZE + column)];
}

// One search serves both kinds; it is made once per kind, so that the
// kind's reach is unrolled into the candidate bits. Its levels are frames on
// a stack of its own rather than calls: a board of side 1000 may hold half a
// million knights, far deeper than the call stack goes.
template <const Reach& reach, Room room>
class CellSearch {
public:
    explicit CellSearch(const std::vector<int>& capacity) : capacity_(capacity) {}

    void run(int depth, int row, int column) {
        base_depth_ = depth;
        if (!enter(depth, row, column)) return;
        while (!frames_.empty()) {
            stop_if_asked();
            Frame& frame = frames_.back();
            if (frame.placed >= 0) remove(frame.row, frame.placed);
            frame.placed = -1;
            if (!next_candidate(frame)) {
                frames_.pop_back();
                continue;
            }
            const int depth_now = base_depth_ + static_cast<int>(frames_.size()) - 1;
            const int next = frame.row * SIZE + frame.placed + 1;
            // The rest of the walk has too little room for what is still
            // needed; every later cell has less.
            if (capacity_[static_cast<std::size_t>(next)] < quantity - depth_now - 1) {
                frames_.pop_back();
                continue;
            }
            place(frame.row, frame.placed);
            enter(depth_now + 1, next / SIZE, next % SIZE);
        }
    }

private:
    // One level: the cell its figure stands on (-1 for none yet) and the
    // candidates of its current row and word not yet tried.
    struct Frame {
        int row, word, placed;
        Word candidates;
    };

    // A king's level starts on the cell of the king placed last, which its
    // own test rejects; starting one cell later, as knights do, walks the
    // same cells. A placement is complete on entry to the level after its
    // last figure; every extension of it would hold too many figures.
    bool enter(int depth, int row, int column) {
        if (depth == quantity) {
            report_placement();
            return false;
        }
        const int needed = quantity - depth;
        if (needed < 0 || row >= SIZE || needed > room(row, column, capacity_)) return false;
        const int word = column / word_bits;
        frames_.push_back({row, word, -1, free_in_row(reach, row, word) & ~low_bits(column % word_bits)});
        return true;
    }

    // Moves the frame to its next candidate cell, in row-major order, and
    // takes it as `placed`. False at the end of the board.
    bool next_candidate(Frame& frame) const {
        while (frame.candidates == 0) {
            if (++frame.word == words_for(SIZE)) {
                frame.word = 0;
                if (++frame.row == SIZE) return false;
            }
            frame.candidates = free_in_row(reach, frame.row, frame.word);
        }
        frame.placed = frame.word * word_bits + std::countr_zero(frame.candidates);
        frame.candidates &= frame.candidates - 1;
        return true;
    }

    const std::vector<int>& capacity_;  // walk_capacity(reach)
    std::vector<Frame> frames_;
    int base_depth_ = 0;
};

// The table is made once per search; levels below share it.
template <const Reach& reach, Room room>
void run_cells(int depth, int row, int column) {
    const std::vector<int> capacity = walk_capacity(reach);
    CellSearch<reach, room>(capacity).run(depth, row, column);
}

}  // namespace

void king(int depth, int row, int column) { run_cells<king_reach, king_capacity>(depth, row, column); }
void knight(int depth, int row, int column) { run_cells<knight_reach, room_in_table>(depth, row, column); }

void start_kings() { king(0, 0, 0); }
void start_knights() { knight(0, 0, 0); }

}  // namespace chess
