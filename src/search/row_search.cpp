// Queens and rooks, row by row. Two of them in one row always attack each
// other, so a placement holds one figure at most per row. A level places
// one figure in its row, column by column from the left, and hands every
// later row to a deeper level; rows may be left empty. Placements therefore
// come out in lexicographic order of their figures listed from the top row
// down, each given by its column: the row-major order of their cells.
#include <algorithm>
#include <bit>

#include "board/store.h"
#include "search/search.h"
#include "search/walk.h"
#include "search/width.h"

namespace chess {

namespace {

// The search on boards of up to 64 * Words columns, for queens (with
// diagonals) or rooks. A level gets the cells of its row that the figures
// above attack, by column and along the two diagonals; going k rows down
// moves a diagonal's cell k columns right (or left), a shift of the mask.
template <int Words, bool diagonals>
class RowSearch {
public:
    explicit RowSearch(const Task& task) : walk_(task), n_(task.side) {}

    /// The level of `row`, with `depth` figures standing above it on the
    /// board; what they attack is read from the board.
    SearchCounts from_row(int row, int depth) {
        const Seen seen = seen_before(row);
        if (room_for(row, row, walk_.amount() - depth, seen)) level(row, depth, seen);
        return walk_.counts();
    }

    /// Every level that covers the empty board, one per row in order.
    SearchCounts whole_board() {
        const Seen nothing{};
        for (int row = 0; row < n_ && !walk_.ended() && room_for(row, row, walk_.amount(), nothing); ++row)
            level(row, 0, nothing);
        return walk_.counts();
    }

private:
    using Mask = BitSet<Words>;
    // What the figures placed attack in the row a level is given: columns,
    // and the diagonals kept as column - row (falling) and column + row
    // (rising) of that row.
    struct Seen {
        Mask columns, falling, rising;
    };

    // A level is entered only when room_for() says that it may lead to a
    // result.
    void level(int row, int depth, const Seen& seen) {
        if (!walk_.enter_level()) return;
        const int needed = walk_.amount() - depth;
        if (needed <= 0) return;
        const auto results_at_start = walk_.results();
        for (int w = 0; w < words_for(n_) && !walk_.ended(); ++w) {
            Word candidates = free_cells(w, seen);
            while (candidates != 0 && !walk_.ended()) {
                const int column = w * word_bits + std::countr_zero(candidates);
                candidates &= candidates - 1;
                // The figure just placed is the last one needed: the
                // placement is complete, and every extension of it would
                // hold too many.
                if (needed == 1) {
                    place(row, column);
                    walk_.report();
                    remove(row, column);
                    continue;
                }
                // A figure that leaves no room on any later row is not
                // placed at all. Room only shrinks from one row to the next.
                const Seen with_figure = with_figure_on(seen, column);
                const auto has_room = [&](int next) {
                    return next < n_ && room_for(row, next, needed - 1, with_figure);
                };
                int next = row + 1;
                if (!has_room(next)) continue;
                place(row, column);
                do level(next, depth + 1, seen_from(with_figure, next - row));
                while (!walk_.ended() && has_room(++next));
                remove(row, column);
            }
        }
        walk_.level_done(results_at_start);
    }

    // Each row left holds one figure at most. When every row left must take
    // a queen, each of them needs a cell that the queens placed (masks `s`,
    // seen from row `from`) leave free: cells attacked now stay attacked.
    // Only the next four rows are looked at, those the queens crowd most;
    // looking further costs more than it saves.
    bool room_for(int from, int row, int needed, const Seen& s) const {
        if (needed > n_ - row) return false;
        if constexpr (Words == 1 && diagonals) {
            if (needed == n_ - row) {
                const Word full = low_bits(n_);
                for (int r = row, last = std::min(n_, row + 4); r < last; ++r) {
                    const int k = r - from;
                    if ((~(s.columns.word(0) | s.falling.word(0) << k | s.rising.word(0) >> k) & full) == 0)
                        return false;
                }
            }
        }
        return true;
    }

    Word free_cells(int w, const Seen& s) const {
        Word attacked = s.columns.word(w);
        if (diagonals) attacked |= s.falling.word(w) | s.rising.word(w);
        return ~attacked & low_bits(n_ - w * word_bits);
    }

    static Seen with_figure_on(Seen s, int column) {
        s.columns.set(column);
        s.falling.set(column);
        s.rising.set(column);
        return s;
    }

    // Cells shifted past the board's edge never come back, so they may drop.
    static Seen seen_from(const Seen& s, int rows_down) {
        if (!diagonals) return s;
        return {s.columns, s.falling.shifted_up(rows_down), s.rising.shifted_down(rows_down)};
    }

    // What the figures standing above `row` attack in it, read from the
    // board's bit rows as the levels above would have handed it down.
    Seen seen_before(int row) const {
        Seen s;
        for (int r = 0; r < row; ++r) {
            Mask cells;
            const RowBits& bits = position.rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < n_; ++c)
                if (bits.test(c)) cells.set(c);
            s.columns |= cells;
            s.falling |= cells.shifted_up(row - r);
            s.rising |= cells.shifted_down(row - r);
        }
        return s;
    }

    Walk walk_;
    const int n_;
};

template <bool diagonals>
SearchCounts rows_from(const Task& task, int row, int depth) {
    return with_row_words(
        task.side, [&](auto words) { return RowSearch<decltype(words)::value, diagonals>(task).from_row(row, depth); });
}

template <bool diagonals>
SearchCounts all_rows(const Task& task) {
    return with_row_words(task.side,
                          [&](auto words) { return RowSearch<decltype(words)::value, diagonals>(task).whole_board(); });
}

}  // namespace

SearchCounts queen(const Task& task, int row, int depth) { return rows_from<true>(task, row, depth); }
SearchCounts rook(const Task& task, int row, int depth) { return rows_from<false>(task, row, depth); }

SearchCounts place_queens(const Task& task) { return all_rows<true>(task); }
SearchCounts place_rooks(const Task& task) { return all_rows<false>(task); }

}  // namespace chess
