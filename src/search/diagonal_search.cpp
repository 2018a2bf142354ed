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
#include <bit>
#include <cstdint>
#include <vector>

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
    /// on the board before it (`standing`, as cells_standing() has them).
    BishopSearch(const Task& task, int first, const std::vector<int>& standing)
        : walk_(task, bishop_key), board_(task.board), n_(task.side) {
        // Each level's anti-diagonal lies after its parent's: one frame per
        // anti-diagonal at most.
        frames_.resize(static_cast<std::size_t>(count()));
        room_.reset(n_);
        for (int a = 0; a < first; ++a) room_.remove_anti_diagonal(a);
        for (const int cell : standing)
            if (cell / n_ + cell % n_ < first) mark_taken(diagonal_of(cell / n_, cell % n_));
    }

    /// Every placement of the task's amount of bishops with `depth` standing
    /// before anti-diagonal `a` and, unless `may_leave_empty`, one on it, the
    /// first from place `first_place` of its walk on and within the task's
    /// keys.
    SearchCounts start(int a, int depth, bool may_leave_empty, int first_place) {
        const int needed = walk_.amount() - depth;
        if (needed > 0 && a < count() && room_.most_bishops() >= needed)
            walk_from(a, needed, may_leave_empty, first_place);
        return walk_.counts();
    }

private:
    int count() const { return n_ > 0 ? 2 * n_ - 1 : 0; }
    int length(int a) const { return a < n_ ? a + 1 : 2 * n_ - 1 - a; }
    int first_row(int a) const { return a < n_ ? a : n_ - 1; }
    int diagonal_of(int row, int column) const { return column - row + n_ - 1; }
    // The diagonal of the walk's first cell; each step up adds 2.
    int first_diagonal(int a) const { return diagonal_of(first_row(a), a - first_row(a)); }

    // One level: its anti-diagonal, how many bishops are still to be placed
    // from it on, the places of its walk that it tries and those of them not
    // yet tried, by word, from `first_place` on and up to the key before
    // `key_end`. Once its bishop stands, where; once its walk is done,
    // whether the deeper level that leaves its anti-diagonal empty is
    // walked.
    struct Frame {
        int a, needed;
        bool may_leave_empty;
        int gap_from, gap_to, end;  // places 0 .. gap_from - 1 and gap_to .. end - 1
        int first_place, key_end;
        std::uint64_t levels_at_start;
        int word;
        Word candidates;
        int at;  // -1 while no bishop stands
        bool left_empty;
        std::uint64_t results_at_start;
    };

    // The level of anti-diagonal `a`, which is to place `needed` more
    // bishops, and every level below it. The levels are frames on a stack of
    // the search's own rather than calls: on a board of side 1000 the levels
    // go 1999 deep. The frame walked now is held in a local, not in a member
    // that every store to the board would make the compiler read again.
    void walk_from(int a, int needed, bool may_leave_empty, int first_place) {
        Frame* const first = frames_.data();
        if (!enter(first, {a, needed, may_leave_empty, first_place, walk_.keys().end})) return;
        for (Frame* level = first;;) {
            while (!level->left_empty && (place_next(level) || leave_empty(level))) ++level;
            room_.restore_anti_diagonal(level->a);
            walk_.level_done(level->results_at_start);
            if (level == first) return;
            --level;
            if (level->at >= 0) take_bishop_off(*level);
        }
    }

    // What a level is entered with.
    struct Entry {
        int a, needed;
        bool may_leave_empty;
        int first_place, key_end;
    };

    // Fills the frame of a level entered: false when the search is to end
    // instead.
    bool enter(Frame* frame, Entry entry) {
        if (!walk_.enter_level()) return false;
        if (walk_.split_wanted()) [[unlikely]]
            offer_rest(frame);
        const int a = entry.a, needed = entry.needed;
        frame->a = a;
        frame->needed = needed;
        frame->may_leave_empty = entry.may_leave_empty;
        frame->first_place = entry.first_place;
        frame->key_end = entry.key_end;
        frame->levels_at_start = walk_.levels();
        frame->gap_from = frame->gap_to = frame->end = 0;
        frame->word = -1;
        frame->candidates = 0;
        frame->at = -1;
        frame->left_empty = false;
        frame->results_at_start = walk_.results();
        room_.remove_anti_diagonal(a);
        const int reach = length(a) - 1;
        const int least = room_.least_viable_distance(a % 2, needed - 1);
        if (least <= reach) {
            // The cell at place p of the walk lies |reach - 2p| from the
            // middle diagonal: far enough out at both ends of the walk.
            frame->gap_from = (reach - least) / 2 + 1;
            frame->gap_to = std::max(frame->gap_from, reach - frame->gap_from + 1);
            frame->end = reach + 1;
        }
        return true;
    }

    // Places the level's bishop on each free place of its walk in turn.
    // True once one stands and the next anti-diagonal's level is entered, in
    // the next frame; false when the walk is done or the search is to end.
    bool place_next(Frame* level) {
        while (!walk_.ended()) {
            const int at = next_place(*level);
            if (at < 0) break;
            if (!walk_.admits(cell_at(level->a, at), walk_.amount() - level->needed)) continue;
            put_bishop_on(*level, at);
            // The bishop just placed is the last one needed: the placement
            // is complete, and every extension of it would hold too many.
            if (level->needed == 1)
                walk_.report();
            else if (level->a + 1 < count() && !walk_.cut_at(walk_.amount() - level->needed + 1) &&
                     enter(level + 1, {level->a + 1, level->needed - 1, true, 0, no_end}))
                return true;
            take_bishop_off(*level);
        }
        return false;
    }

    // Its walk done, the level leaves its anti-diagonal empty, if it may and
    // the rest still has room: true once the next level is entered, in the
    // next frame.
    bool leave_empty(Frame* level) {
        if (!level->may_leave_empty || walk_.ended() || level->a + 1 >= count() ||
            (level->a + 1) * n_ >= level->key_end || room_.most_bishops() < level->needed)
            return false;
        level->left_empty = true;
        return enter(level + 1, {level->a + 1, level->needed, true, 0, level->key_end});
    }

    // The level's next free place to try, in order; -1 past the walk's end.
    int next_place(Frame& level) const {
        while (level.candidates == 0) {
            // The words wholly inside the gap hold nothing to try.
            if (++level.word * word_bits >= level.gap_from) level.word = std::max(level.word, level.gap_to / word_bits);
            if (level.word * word_bits >= level.end) return -1;
            level.candidates = free_places(level);
        }
        const int at = level.word * word_bits + std::countr_zero(level.candidates);
        level.candidates &= level.candidates - 1;
        return level.a * n_ + at < level.key_end ? at : -1;
    }

    // Another worker may take the untried rest of the levels down to one
    // with its bishop standing: the later places of each one's walk, and the
    // later anti-diagonals for a bishop as deep. Those levels then end after
    // their bishops. Every level before `entered` has its bishop standing or
    // has left its anti-diagonal empty.
    [[gnu::noinline]] void offer_rest(const Frame* entered) {
        const auto rest = [&](int i) -> Walk::Rest {
            const Frame& level = frames_[static_cast<std::size_t>(i)];
            if (level.at < 0 || level.a * n_ + level.at + 1 >= level.key_end) return {};
            return {{level.a * n_ + level.at + 1, level.key_end}, level.levels_at_start};
        };
        const auto through = [&](int i) {
            std::vector<int> cells;
            for (const int cell : cells_standing(board_, n_))
                if (cell / n_ + cell % n_ <= frames_[static_cast<std::size_t>(i)].a) cells.push_back(cell);
            return cells;
        };
        const auto cut = [&](int i, int key) { frames_[static_cast<std::size_t>(i)].key_end = key; };
        walk_.offer_rest(static_cast<int>(entered - frames_.data()), rest, through, cut);
    }

    static constexpr int no_end = KeyRange{}.end;

    // The places of the level's current word that it tries and whose
    // diagonal is free.
    Word free_places(const Frame& level) const {
        const int d = first_diagonal(level.a);
        const int base = level.word * word_bits;
        const Word gap = low_bits(level.gap_to - base) & ~low_bits(level.gap_from - base);
        return ~taken_[static_cast<std::size_t>(d % 2)].window(d / 2 + base) & low_bits(level.end - base) & ~gap &
               ~low_bits(level.first_place - base);
    }

    // The cell at place `at` of anti-diagonal a's walk.
    int cell_at(int a, int at) const { return (first_row(a) - at) * n_ + a - first_row(a) + at; }

    void put_bishop_on(Frame& level, int at) {
        level.at = at;
        board_.place(first_row(level.a) - at, level.a - first_row(level.a) + at);
        mark_taken(first_diagonal(level.a) + 2 * at);
    }
    void take_bishop_off(Frame& level) {
        const int at = level.at;
        mark_free(first_diagonal(level.a) + 2 * at);
        board_.remove(first_row(level.a) - at, level.a - first_row(level.a) + at);
        level.at = -1;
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
    Position& board_;
    const int n_;
    BishopRoom room_;
    std::array<Mask, 2> taken_;  // diagonal d at [d % 2] bit d / 2
    std::vector<Frame> frames_;
};

template <int Words>
SearchCounts bishops_from(const Task& task, int diagonal, int depth, bool may_leave_empty, int first_place) {
    return BishopSearch<Words>(task, diagonal, cells_standing(task.board, task.side))
        .start(diagonal, depth, may_leave_empty, first_place);
}

}  // namespace

// A bishop's walk starts on its anti-diagonal's largest row and goes up.
int bishop_key(int cell, int side) {
    const int row = cell / side, a = row + cell % side;
    const int first_row = a < side ? a : side - 1;
    return a * side + first_row - row;
}
int bishop_keys(int side) { return side > 0 ? (2 * side - 1) * side : 0; }

bool diagonals_may_hold(const SideTables& /*tables*/, int side, int key, int needed) {
    return side > 0 && needed <= 2 * side - 1 - key / side;
}

SearchCounts bishop(const Task& task, int diagonal, int depth) {
    return with_row_words(
        task.side, [&](auto words) { return bishops_from<decltype(words)::value>(task, diagonal, depth, false, 0); });
}

// One level that may leave its anti-diagonal empty covers every later
// anti-diagonal in turn, as one level per anti-diagonal would: on the empty
// board, from anti-diagonal 0; and from the task's first key on.
SearchCounts place_bishops(const Task& task) {
    const std::vector<int> standing = cells_standing(task.board, task.side);
    int first = 0;
    for (const int cell : standing) first = std::max(first, cell / task.side + cell % task.side + 1);
    int first_place = 0;
    if (task.side > 0 && task.keys.begin / task.side >= first) {
        first = task.keys.begin / task.side;
        first_place = task.keys.begin % task.side;
    }
    const auto depth = static_cast<int>(standing.size());
    return with_row_words(task.side, [&](auto words) {
        return bishops_from<decltype(words)::value>(task, first, depth, true, first_place);
    });
}

}  // namespace chess
