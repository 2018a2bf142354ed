// Queens and rooks, row by row. Two of them in one row always attack each
// other, so a level places one figure in its row, column by column from the
// left, and hands every later row to a deeper level. Placements come out in
// lexicographic order of their figures listed from the top row down, each
// given by its column: the row-major order of their cells.
#include <algorithm>

#include "search/line_walk.h"
#include "search/search.h"
#include "search/width.h"

namespace chess {

namespace {

// Rows, for queens (with diagonals) and rooks, on boards of up to
// 64 * Words columns. A level gets the cells of its row that the figures
// above attack, by column and along the two diagonals; going k rows down
// moves a diagonal's cell k columns right (or left), a shift of the mask.
template <int Words, bool diagonals>
struct Rows {
    using Mask = BitSet<Words>;
    static constexpr int words = Words;
    struct State {
        Mask columns, falling, rising;  // falling: column - row kept; rising: column + row kept
    };

    static int count() { return SIZE; }
    static int length(int) { return SIZE; }
    static Cell cell_at(int row, int column) { return {row, column}; }

    // Each row left holds one figure at most. When every row left must take
    // a queen, each of them needs a cell that the queens placed (masks `s`,
    // seen from row `from`) leave free: cells attacked now stay attacked.
    // Only the next four rows are looked at, those the queens crowd most;
    // looking further costs more than it saves.
    static bool room_for(int from, int row, int needed, const State& s) {
        if (needed > SIZE - row) return false;
        if constexpr (Words == 1 && diagonals) {
            if (needed == SIZE - row) {
                const Word full = low_bits(SIZE);
                for (int r = row, last = std::min(SIZE, row + 4); r < last; ++r) {
                    const int k = r - from;
                    if ((~(s.columns.word(0) | s.falling.word(0) << k | s.rising.word(0) >> k) & full) == 0)
                        return false;
                }
            }
        }
        return true;
    }

    static Word free_cells(int, int w, const State& s) {
        Word attacked = s.columns.word(w);
        if (diagonals) attacked |= s.falling.word(w) | s.rising.word(w);
        return ~attacked & low_bits(SIZE - w * word_bits);
    }

    static State with_figure(State s, int, int column) {
        s.columns.set(column);
        s.falling.set(column);
        s.rising.set(column);
        return s;
    }

    // Cells shifted past the board's edge never come back, so they may drop.
    static State seen_from(const State& s, int rows_down) {
        if (!diagonals) return s;
        return {s.columns, s.falling.shifted_up(rows_down), s.rising.shifted_down(rows_down)};
    }

    // What the figures standing above `row` attack in it, read from the
    // board's bit rows as the levels above would have handed it down.
    static State seen_before(int row) {
        State s;
        for (int r = 0; r < row; ++r) {
            Mask cells;
            const RowBits& bits = position.rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < SIZE; ++c)
                if (bits.test(c)) cells.set(c);
            s.columns |= cells;
            s.falling |= cells.shifted_up(row - r);
            s.rising |= cells.shifted_down(row - r);
        }
        return s;
    }
};

template <bool diagonals>
void rows_from(int row, int depth) {
    with_row_words([&](auto words) { enter_line<Rows<decltype(words)::value, diagonals>>(row, depth); });
}

template <bool diagonals>
void start_rows() {
    with_row_words([](auto words) { start_lines<Rows<decltype(words)::value, diagonals>>(); });
}

}  // namespace

void queen(int row, int depth) { rows_from<true>(row, depth); }
void rook(int row, int depth) { rows_from<false>(row, depth); }

void start_queens() { start_rows<true>(); }
void start_rooks() { start_rows<false>(); }

}  // namespace chess
