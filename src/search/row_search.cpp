// Queens and rooks, row by row. Two of them in one row always attack each
// other, so a placement holds one figure at most per row. A level places
// one figure in its row, column by column from the left, and hands every
// later row to a deeper level; rows may be left empty. Placements therefore
// come out in lexicographic order of their figures listed from the top row
// down, each given by its column: the row-major order of their cells.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "search/search.h"
#include "search/walk.h"
#include "search/width.h"

namespace chess {

namespace {

// The search on boards of up to 64 * Words columns, for queens (with
// diagonals) or rooks. A level gets the cells of its row that the figures
// above attack, by column and along the two diagonals; going k rows down
// moves a diagonal's cell k columns right (or left), a shift of the mask.
// `Parts`: the walk may end a level before its last cell (search/task.h:
// walks_a_part()); a walk of the whole board on one thread leaves out what
// that costs at every level. `Classes`: the task reports first members only
// (Task::members), whose test the other walks leave out.
template <int Words, bool diagonals, bool Parts, bool Classes = false>
class RowSearch {
public:
    explicit RowSearch(const Task& task)
        : walk_(task),
          classes_(walk_.classes()),
          second_rows_(rows_admitted(classes_, 1)),
          later_rows_(rows_admitted(classes_, 2)),
          board_(task.board),
          n_(task.side),
          words_(words_for(n_)),
          amount_(task.amount),
          fills_columns_(Words == 1 && Classes && task.amount == task.side) {
        // Each level's row lies below its parent's: one frame per row at most.
        frames_.resize(static_cast<std::size_t>(std::max(n_, 0)));
    }

    /// The level of `row`, with `depth` figures standing above it on the
    /// board; what they attack is read from the board.
    SearchCounts from_row(int row, int depth) {
        const Seen seen = seen_before(row);
        const int needed = walk_.amount() - depth;
        top_end_ = std::min(walk_.keys().end, (row + 1) * n_);
        if (room_for(row, row, needed, seen)) walk_from(row, needed, seen, 0);
        return walk_.counts();
    }

    /// Every level that extends the figures standing on the board, one per
    /// later row in order: on the empty board, every placement.
    SearchCounts extend() {
        const std::vector<int> standing = cells_standing(board_, n_);
        const KeyRange keys = walk_.keys();
        const int first = std::max(standing.empty() ? 0 : standing.back() / n_ + 1, keys.begin / std::max(n_, 1));
        const int needed = walk_.amount() - static_cast<int>(standing.size());
        const Seen seen = seen_before(first);
        top_end_ = keys.end;
        for (int row = first; row < n_ && row * n_ < top_end_ && !walk_.ended() && room_for(first, row, needed, seen);
             ++row)
            walk_from(row, needed, seen_down(seen, row - first), std::max(keys.begin - row * n_, 0));
        return walk_.counts();
    }

private:
    using Mask = BitSet<Words>;
    // What the figures placed attack in the row a level is given: columns,
    // and the diagonals kept as column - row (falling) and column + row
    // (rising) of that row. Rooks read the columns only.
    struct Seen {
        Mask columns, falling, rising;
    };

    // The cells of a row still to try, word by word from the left.
    struct Candidates {
        int word;
        Word cells;  // of that word
    };

    // One level: its row, how many figures are still to be placed from it
    // on, what the figures standing attack in it, and its candidates not yet
    // tried, up to the cell before `end`. Once its figure stands on
    // `column`: the row of the deeper level walked under it, and the cell
    // the levels under it end before.
    struct Frame {
        int row, needed;
        Seen seen;
        Candidates candidates;
        int end, columns_end;  // the key the level ends before, and the column in its row
        int column;
        int next;
        int below_end;
        std::uint64_t results_at_start, levels_at_start;
    };

    // The level of `row`, which is to place `needed` more figures, and every
    // level below it. The levels are frames on a stack of the search's own
    // rather than calls: on a board of side 1000 a thousand rooks stand a
    // thousand levels deep. The frame walked now is held in a local, not in
    // a member that every store to the board would make the compiler read
    // again.
    void walk_from(int row, int needed, const Seen& seen, int first_column) {
        Frame* const first = frames_.data();
        first->seen = seen;
        if (!enter(first, row, needed, first_column, top_end_)) return;
        for (Frame* level = first;;) {
            while (place_next(level)) ++level;
            walk_.level_done(level->results_at_start);
            if (level == first) return;
            --level;
            if (next_row_under_figure(level)) ++level;
        }
    }

    // Fills the frame of a level entered, whose masks are in it already:
    // false when the search is to end instead, or when the level has nothing
    // to place. A level is entered only when room_for() says that it may
    // lead to a result.
    [[gnu::always_inline]] bool enter(Frame* frame, int row, int needed, int first_column, int end) {
        if (!walk_.enter_level() || needed <= 0 || !edges_open(row, needed, frame->seen)) return false;
        frame->row = row;
        frame->needed = needed;
        frame->results_at_start = walk_.results();
        if constexpr (!Parts) {
            frame->columns_end = n_;
            frame->candidates = {
                0, free_cells(0, frame->seen, n_) & admitted(row, needed)};  // a level's row is on the board
            return true;
        }
        if (walk_.split_wanted()) [[unlikely]]
            offer_rest(frame);
        const int word = first_column / word_bits;
        frame->end = end;
        frame->columns_end = end == no_end ? n_ : std::clamp(end - row * n_, 0, n_);
        frame->candidates = {word, free_cells(word, frame->seen, frame->columns_end) & admitted(row, needed) &
                                       ~low_bits(first_column % word_bits)};
        frame->levels_at_start = walk_.levels();
        return true;
    }

    // Enters, in the next frame, the level of row `next` under the level's
    // figure.
    bool enter_below(Frame* level) {
        Frame* const below = level + 1;
        seen_below(*level, below->seen);
        return enter(below, level->next, level->needed - 1, 0, level->below_end);
    }

    // Tries the level's candidates in turn. True once a figure stands and
    // the level under it is entered, in the next frame; false when the row
    // is done or the search is to end.
    bool place_next(Frame* level) {
        if (level->needed == 1) {
            report_each(*level);
            return false;
        }
        const bool tested = tests_each(level->needed);
        while (!walk_.ended()) {
            const int column = next_column(level->candidates, *level);
            if (column < 0) break;
            if (tested && !admits(level->row * n_ + column, level->needed)) continue;
            // A figure that leaves no room on any later row is not placed
            // at all.
            if (!has_room(level->row, level->row + 1, level->needed - 1, with_figure_on(level->seen, column))) continue;
            board_.place(level->row, column);
            level->column = column;
            level->next = level->row + 1;
            if constexpr (Parts) {
                level->below_end = no_end;
                if (walk_.cut_at(walk_.amount() - level->needed + 1)) {
                    board_.remove(level->row, column);
                    continue;
                }
            }
            if (enter_below(level)) return true;
            board_.remove(level->row, column);
        }
        return false;
    }

    // Back from the level under the figure: rows may be left empty, so the
    // next row under the same figure follows while it has room (true, with
    // its level entered in the next frame), and then the figure comes off.
    // Room only shrinks from one row to the next.
    bool next_row_under_figure(Frame* level) {
        const Seen with_figure = with_figure_on(level->seen, level->column);
        while (!walk_.ended() && has_room(level->row, ++level->next, level->needed - 1, with_figure) &&
               (!Parts || level->next * n_ < level->below_end))
            if (enter_below(level)) return true;
        board_.remove(level->row, level->column);
        return false;
    }

    // The level places the last figure needed: each of its candidates
    // completes a placement, and every extension of one would hold too many.
    // Its row and candidates are held in locals, which the board's stores
    // leave be: this is where most results come from.
    void report_each(const Frame& level) {
        const int row = level.row;
        Candidates candidates = level.candidates;
        const bool tested = tests_each(1);
        while (!walk_.ended()) {
            const int column = next_column(candidates, level);
            if (column < 0) return;
            if (tested && !admits(row * n_ + column, 1)) continue;
            board_.place(row, column);
            walk_.report();
            board_.remove(row, column);
        }
    }

    // The next candidate column of the level's row, in order; -1 past the
    // row's end or the level's.
    int next_column(Candidates& candidates, const Frame& level) const {
        while (candidates.cells == 0) {
            if (++candidates.word >= words_) return -1;
            candidates.cells = free_cells(candidates.word, level.seen, level.columns_end);  // past a word: no mask
        }
        const int column = candidates.word * word_bits + std::countr_zero(candidates.cells);
        candidates.cells &= candidates.cells - 1;
        return column;
    }

    // Another worker may take the untried rest of the levels down to one
    // whose figure stands, from the cell after each figure: the later cells
    // of its row and every later row for a figure as deep. Those levels,
    // and the rows their parents walk under their figures, then end after
    // their figures. Every level before `entered` has its figure standing.
    [[gnu::noinline]] void offer_rest(const Frame* entered) {
        const auto rest = [&](int i) -> Walk::Rest {
            const Frame& level = frames_[static_cast<std::size_t>(i)];
            const int next = level.row * n_ + level.column + 1;
            if (next >= level.end || next >= n_ * n_) return {};
            return {{next, level.end}, level.levels_at_start};
        };
        const auto through = [&](int i) {
            const Frame& level = frames_[static_cast<std::size_t>(i)];
            return cells_standing_before(board_, n_, level.row * n_ + level.column + 1);
        };
        const auto cut = [&](int i, int key) {
            Frame& level = frames_[static_cast<std::size_t>(i)];
            level.end = key;
            level.columns_end = key - level.row * n_;
            level.candidates.cells = 0;  // every candidate left lies past the figure
            (i == 0 ? top_end_ : frames_[static_cast<std::size_t>(i) - 1].below_end) = key;
        };
        walk_.offer_rest(static_cast<int>(entered - frames_.data()), rest, through, cut);
    }

    static constexpr int no_end = KeyRange{}.end;

    // Whether row `next` is on the board and may lead to a result: `needed`
    // figures below the one on `row`, whose masks `with_figure` are.
    bool has_room(int row, int next, int needed, const Seen& with_figure) const {
        return next < n_ && room_for(row, next, needed, with_figure);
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
                const auto free_in = [&](int r) {
                    const int k = r - from;
                    return ~(s.columns.word(0) | s.falling.word(0) << k | s.rising.word(0) >> k) & full;
                };
                for (int r = row, last = std::min(n_, row + 4); r < last; ++r)
                    if (free_in(r) == 0) return false;
            }
        }
        return true;
    }

    // Where the task reports first members only (Walk::admits()): on
    // boards of one word a row, the cells of `row` a figure may take with
    // `needed` - 1 more after it, as a mask of the level's candidates; the
    // first two figures, and every figure on wider boards, are tested as
    // they are tried. The room of later rows leaves the masks out: they
    // narrow little but the edges, and looking costs more than it saves.
    Word admitted(int row, int needed) const {
        if constexpr (Words == 1 && Classes) {
            const int depth = amount_ - needed;
            if (depth >= 2) return later_rows_[row];
            if (depth == 1) return second_rows_[row];
        }
        return ~Word{0};
    }
    // Whether the figures a level with `needed` to place tries are each
    // tested as they are tried, rather than masked.
    bool tests_each(int needed) const { return Classes && (Words > 1 || amount_ - needed <= 1); }
    bool admits(int cell, int needed) { return walk_.admits(cell, amount_ - needed); }

    static const Word* rows_admitted(const ClassCheck* classes, int depth) {
        if (Words > 1 || classes == nullptr) return nullptr;
        return classes->admitted_rows(depth);
    }

    // Where the task reports first members only, on boards of one word a
    // row, and the figures fill every row and every column (they take one
    // of each, and there are as many as columns): the first and the last
    // column and the last row, which a first member narrows most, each need
    // a cell from `row` on, if free, that is admitted and that none of the
    // figures standing (masks `s` of `row`) attacks. The rising diagonals
    // reach the first column, the falling ones the last. Looked at once a
    // level: for each figure tried it costs more than it saves.
    bool edges_open(int row, int needed, const Seen& s) const {
        if constexpr (Words == 1 && Classes) {
            if (!fills_columns_ || needed == n_) return true;
            const int depth = n_ - needed;
            const Word taken = s.columns.word(0);
            Word rising = 0, falling = 0;
            if constexpr (diagonals) {
                rising = s.rising.word(0);
                falling = s.falling.word(0);
            }
            const ClassCheck::Edges& edges = classes_->admitted_on_edges(depth);
            if ((taken & 1) == 0 && (edges.first_column >> row & ~rising & low_bits(n_ - row)) == 0) return false;
            const int k = n_ - 1 - row;
            if ((~(taken | falling << k | rising >> k) & edges.last_row) == 0) return false;
            return (taken >> (n_ - 1) & 1) != 0 || (edges.last_column_upward << row & ~falling & low_bits(n_)) != 0;
        }
        return true;
    }

    // The cells of word `w` of a row, up to the column before `columns_end`,
    // that the masks leave free.
    Word free_cells(int w, const Seen& s, int columns_end) const {
        Word attacked = s.columns.word(w);
        if (diagonals) attacked |= s.falling.word(w) | s.rising.word(w);
        return ~attacked & low_bits(columns_end - w * word_bits);
    }

    static Seen with_figure_on(Seen s, int column) {
        s.columns.set(column);
        s.falling.set(column);
        s.rising.set(column);
        return s;
    }

    // What the figures attack in the row `next` below the level's figure,
    // written straight into `s`: these masks are a level's largest data.
    // Cells shifted past the board's edge never come back, so they may drop.
    static void seen_below(const Frame& level, Seen& s) {
        s.columns = level.seen.columns;
        s.columns.set(level.column);
        if constexpr (diagonals) {
            Mask falling = level.seen.falling, rising = level.seen.rising;
            falling.set(level.column);
            rising.set(level.column);
            s.falling = falling.shifted_up(level.next - level.row);
            s.rising = rising.shifted_down(level.next - level.row);
        }
    }

    // What the figures standing above `row` attack in it, read from the
    // board's bit rows as the levels above would have handed it down.
    Seen seen_before(int row) const {
        Seen s;
        for (int r = 0; r < row; ++r) {
            const RowBits& bits = board_.rows[static_cast<std::size_t>(r)];
            if (bits.none()) continue;
            Mask cells;
            for (int w = 0; w < words_; ++w)
                for (Word word = bits.word(w); word != 0; word &= word - 1)
                    cells.set(w * word_bits + std::countr_zero(word));
            s.columns |= cells;
            s.falling |= cells.shifted_up(row - r);
            s.rising |= cells.shifted_down(row - r);
        }
        return s;
    }

    // The masks `s` of a row, as seen `k` rows further down when no figure
    // stands between.
    static Seen seen_down(const Seen& s, int k) {
        if (k == 0) return s;
        return {s.columns, s.falling.shifted_up(k), s.rising.shifted_down(k)};
    }

    Walk walk_;
    const ClassCheck* const classes_;
    // What admitted() reads, for the second figure and for later ones.
    const Word* const second_rows_;
    const Word* const later_rows_;
    Position& board_;
    const int n_;
    const int words_;  // of a row
    const int amount_;
    // Whether a figure stands in every row and every column of each
    // placement (edges_open()).
    const bool fills_columns_;
    std::vector<Frame> frames_;
    int top_end_ = no_end;  // where the first level's cells, and its rows, end
};

template <bool diagonals>
SearchCounts rows_from(const Task& task, int row, int depth) {
    return with_row_words(task.side, [&](auto words) {
        if (task.members != ClassMembers::every)
            return RowSearch<decltype(words)::value, diagonals, true, true>(task).from_row(row, depth);
        return RowSearch<decltype(words)::value, diagonals, true>(task).from_row(row, depth);
    });
}

template <bool diagonals>
SearchCounts all_rows(const Task& task) {
    return with_row_words(task.side, [&](auto words) {
        if (task.members != ClassMembers::every) {
            if (walks_a_part(task)) return RowSearch<decltype(words)::value, diagonals, true, true>(task).extend();
            return RowSearch<decltype(words)::value, diagonals, false, true>(task).extend();
        }
        if (walks_a_part(task)) return RowSearch<decltype(words)::value, diagonals, true>(task).extend();
        return RowSearch<decltype(words)::value, diagonals, false>(task).extend();
    });
}

}  // namespace

SearchCounts queen(const Task& task, int row, int depth) { return rows_from<true>(task, row, depth); }
SearchCounts rook(const Task& task, int row, int depth) { return rows_from<false>(task, row, depth); }

SearchCounts place_queens(const Task& task) { return all_rows<true>(task); }

bool rows_may_hold(const SideTables& /*tables*/, int side, int key, int needed) {
    return side > 0 && needed <= side - key / side;
}
SearchCounts place_rooks(const Task& task) { return all_rows<false>(task); }

}  // namespace chess
