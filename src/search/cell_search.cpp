// Kings and knights may share a row, so their search walks the cells one by
// one in row-major order. A level places one figure on some cell at or after
// its start and leaves the rest of the walk, behind that figure, to deeper
// levels; placements therefore come out in lexicographic row-major order of
// their figures. A placement is reported on entry to the level after its
// last figure, and for no figures at all on entry to the first level.
#include "search/search.h"

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/capacity.h"

namespace chess {

namespace {

struct CellWalk {
    const Reach& reach;
    const std::vector<int>& capacity;  // by cell index: most figures from there on
};

void search_cells(const CellWalk& walk, int depth, int row, int column);

// Places a figure on each free cell of `row` from `column` on, in turn.
// Returns false once the rest of the walk has too little room, which then
// holds for every later cell too.
bool try_row(const CellWalk& walk, int depth, int row, int column) {
    const int needed = quantity - depth;
    for (int w = column / word_bits; w < words_for(SIZE); ++w) {
        Word candidates = free_in_row(walk.reach, row, w);
        if (w == column / word_bits) candidates &= ~low_bits(column % word_bits);
        while (candidates != 0) {
            const int c = w * word_bits + std::countr_zero(candidates);
            candidates &= candidates - 1;
            const int next = row * SIZE + c + 1;
            if (walk.capacity[static_cast<std::size_t>(next)] < needed - 1) return false;
            place(row, c);
            search_cells(walk, depth + 1, next / SIZE, next % SIZE);
            remove(row, c);
        }
    }
    return true;
}

// A king's level starts on the cell of the king placed last, which its own
// test rejects; starting one cell later, as knights do, walks the same cells.
void search_cells(const CellWalk& walk, int depth, int row, int column) {
    if (interrupt_signal != 0) stop_if_interrupted();
    if (depth == quantity) {
        report_placement();
        return;  // every extension would hold too many figures
    }
    const int needed = quantity - depth;
    if (needed < 0 || row >= SIZE || needed > walk.capacity[static_cast<std::size_t>(row * SIZE + column)]) return;
    for (int r = row, c = column; r < SIZE; ++r, c = 0)
        if (!try_row(walk, depth, r, c)) return;
}

void start_cells(const Reach& reach) {
    const std::vector<int> capacity = walk_capacity(reach);
    search_cells({reach, capacity}, 0, 0, 0);
}

}  // namespace

void king(int depth, int row, int column) {
    const std::vector<int> capacity = walk_capacity(king_reach);
    search_cells({king_reach, capacity}, depth, row, column);
}

void knight(int depth, int row, int column) {
    const std::vector<int> capacity = walk_capacity(knight_reach);
    search_cells({knight_reach, capacity}, depth, row, column);
}

void start_kings() { start_cells(king_reach); }
void start_knights() { start_cells(knight_reach); }

}  // namespace chess
