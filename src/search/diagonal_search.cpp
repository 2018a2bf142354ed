// Bishops, anti-diagonal by anti-diagonal. Two bishops on one anti-diagonal
// always attack each other, so a level places a bishop on its anti-diagonal,
// walking it from its largest row upward, or leaves it empty, and hands the
// next anti-diagonal to a deeper level. A placement with a bishop on an
// anti-diagonal comes before every one that leaves it empty, so placements
// come out in lexicographic order of their bishops listed by anti-diagonal,
// each given by its place in that walk: the order of one level per
// anti-diagonal that places and then walks every later one.
//
// The most bishops that still fit (search/bishop_room.h) is kept as the
// search goes; it is exact, and a bishop farther from the middle diagonal
// leaves at least as much room as one nearer to it. So a level tries only
// the cells far enough out for what is still needed, the two ends of its
// walk, and leaves its anti-diagonal empty only when the rest still has
// room: every level entered leads to a result.
#include <algorithm>
#include <array>

#include "board/store.h"
#include "search/bishop_room.h"
#include "search/search.h"
#include "search/walk.h"
#include "search/width.h"

namespace chess {

namespace {

// The anti-diagonals of the board and the diagonals (column - row + SIZE - 1)
// that the bishops standing take, each parity's diagonals side by side:
// walking an anti-diagonal upward moves the diagonal index by 2, so the walk
// meets that set bit after bit.
template <int Words>
class BishopSearch {
public:
    /// For a search from anti-diagonal `first` on, with the bishops standing
    /// on the board before it.
    BishopSearch(const Task& task, int first) : walk_(task), n_(task.side) {
        room_.reset(n_);
        for (int a = 0; a < first; ++a) room_.remove_anti_diagonal(a);
        for (int r = 0; r < n_; ++r)
            for (int c = 0; c < n_ && r + c < first; ++c)
                if (position.holds(r, c)) mark_taken(diagonal_of(r, c));
    }

    /// Every placement of the task's amount of bishops with `depth` standing
    /// before anti-diagonal `a` and, unless `may_leave_empty`, one on it.
    SearchCounts start(int a, int depth, bool may_leave_empty) {
        const int needed = walk_.amount() - depth;
        if (needed > 0 && a < count() && room_.most_bishops() >= needed) level(a, depth, may_leave_empty);
        return walk_.counts();
    }

private:
    int count() const { return n_ > 0 ? 2 * n_ - 1 : 0; }
    int length(int a) const { return a < n_ ? a + 1 : 2 * n_ - 1 - a; }
    int first_row(int a) const { return a < n_ ? a : n_ - 1; }
    int diagonal_of(int row, int column) const { return column - row + n_ - 1; }
    // The diagonal of the walk's first cell; each step up adds 2.
    int first_diagonal(int a) const { return diagonal_of(first_row(a), a - first_row(a)); }

    void level(int a, int depth, bool may_leave_empty) {
        if (!walk_.enter_level()) return;
        const auto results_at_start = walk_.results();
        const int needed = walk_.amount() - depth;
        room_.remove_anti_diagonal(a);
        const int reach = length(a) - 1;
        const int least = room_.least_viable_distance(a % 2, needed - 1);
        if (least <= reach) {
            // The cell at place p of the walk lies |reach - 2p| from the
            // middle diagonal: far enough out at both ends of the walk.
            const int first_end = (reach - least) / 2 + 1;  // places 0 .. first_end - 1
            place_between(a, depth, 0, first_end);
            place_between(a, depth, std::max(first_end, reach - first_end + 1), reach + 1);
        }
        if (may_leave_empty && !walk_.ended() && a + 1 < count() && room_.most_bishops() >= needed)
            level(a + 1, depth, true);
        room_.restore_anti_diagonal(a);
        walk_.level_done(results_at_start);
    }

    // Places the level's bishop on each free cell of places from .. to - 1 of
    // anti-diagonal a in turn.
    void place_between(int a, int depth, int from, int to) {
        const int d = first_diagonal(a);
        const Mask& taken_of_parity = taken_[static_cast<std::size_t>(d % 2)];
        for (int w = from / word_bits; w * word_bits < to && !walk_.ended(); ++w) {
            Word candidates = ~taken_of_parity.window(d / 2 + w * word_bits) & ~low_bits(from - w * word_bits) &
                              low_bits(to - w * word_bits);
            while (candidates != 0 && !walk_.ended()) {
                const int at = w * word_bits + std::countr_zero(candidates);
                candidates &= candidates - 1;
                with_bishop(a, depth, at);
            }
        }
    }

    void with_bishop(int a, int depth, int at) {
        const int row = first_row(a) - at, column = a - first_row(a) + at;
        const int diagonal = first_diagonal(a) + 2 * at;
        place(row, column);
        mark_taken(diagonal);
        // The bishop just placed is the last one needed: the placement is
        // complete, and every extension of it would hold too many.
        if (walk_.amount() - depth == 1)
            walk_.report();
        else if (a + 1 < count())
            level(a + 1, depth + 1, true);
        mark_free(diagonal);
        remove(row, column);
    }

    void mark_taken(int diagonal) {
        taken_[static_cast<std::size_t>(diagonal % 2)].set(diagonal / 2);
        room_.take_diagonal(diagonal);
    }
    void mark_free(int diagonal) {
        room_.free_diagonal(diagonal);
        taken_[static_cast<std::size_t>(diagonal % 2)].clear(diagonal / 2);
    }

    using Mask = BitSet<Words>;
    Walk walk_;
    const int n_;
    BishopRoom room_;
    std::array<Mask, 2> taken_;  // diagonal d at [d % 2] bit d / 2
};

template <int Words>
SearchCounts bishops_from(const Task& task, int diagonal, int depth, bool may_leave_empty) {
    return BishopSearch<Words>(task, diagonal).start(diagonal, depth, may_leave_empty);
}

}  // namespace

SearchCounts bishop(const Task& task, int diagonal, int depth) {
    return with_row_words(
        task.side, [&](auto words) { return bishops_from<decltype(words)::value>(task, diagonal, depth, false); });
}

// One level at anti-diagonal 0 that may leave it empty covers every first
// anti-diagonal in turn, as one level per anti-diagonal would.
SearchCounts place_bishops(const Task& task) {
    return with_row_words(task.side,
                          [&](auto words) { return bishops_from<decltype(words)::value>(task, 0, 0, true); });
}

}  // namespace chess
