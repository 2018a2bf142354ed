// Queens, rooks and bishops: two of them on one line always attack each
// other, so a placement holds at most one figure per row (queens, rooks) or
// per anti-diagonal (bishops). A level places one figure on its line, cell
// by cell, and hands every later line to a deeper level; lines may be left
// empty. Placements therefore come out in lexicographic order of their
// figures listed by line, each figure given by its position on its line:
// by column in a row, from the largest row upward on an anti-diagonal.
#include <algorithm>
#include <array>
#include <bit>

#include "board/state.h"
#include "board/stop.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/search.h"

namespace chess {

namespace {

struct Cell {
    int row, column;
};

// A set of up to 64 * Words positions, as a search level carries it.
template <int Words>
using Mask = std::array<Word, Words>;

template <int Words>
void mark(Mask<Words>& m, int i) {
    m[static_cast<std::size_t>(i / word_bits)] |= Word{1} << (i % word_bits);
}

// Positions from, from + 1, ..., from + 63 as one word; none past the end.
template <int Words>
Word window(const Mask<Words>& m, int from) {
    const int w = from / word_bits, bits = from % word_bits;
    if (w >= Words) return 0;
    Word low = m[static_cast<std::size_t>(w)] >> bits;
    if (bits != 0 && w + 1 < Words) low |= m[static_cast<std::size_t>(w) + 1] << (word_bits - bits);
    return low;
}

// Positions lo .. hi - 1 that are set.
template <int Words>
int count_set(const Mask<Words>& m, int lo, int hi) {
    int n = 0;
    for (int from = lo; from < hi; from += word_bits) n += count_bits(window<Words>(m, from) & low_bits(hi - from));
    return n;
}

// The one search of this file. `Lines` says what a line is: how many there
// are, which cells of one are free, and how much room is left from one on.
// `State` is what a level hands to the next about the figures placed so far.
// A level is entered only when room_for() says it may lead to a result.
template <typename Lines>
void search_line(int line, int depth, const typename Lines::State& seen) {
    stop_if_asked();
    const int needed = quantity - depth;
    if (needed <= 0) return;
    for (int w = 0; w < words_for(Lines::length(line)); ++w) {
        Word candidates = Lines::free_cells(line, w, seen);
        while (candidates != 0) {
            const int position = w * word_bits + std::countr_zero(candidates);
            candidates &= candidates - 1;
            const Cell cell = Lines::cell_at(line, position);
            place(cell.row, cell.column);
            // The figure just placed is the last one needed: the placement
            // is complete, and every extension of it would hold too many.
            if (needed == 1) {
                report_placement();
            } else {
                const auto with_figure = Lines::with_figure(seen, line, position);
                // Room only shrinks from one line to the next.
                for (int next = line + 1; next < Lines::count() && Lines::room_for(line, next, needed - 1, with_figure);
                     ++next)
                    search_line<Lines>(next, depth + 1, Lines::seen_from(with_figure, next - line));
            }
            remove(cell.row, cell.column);
        }
    }
}

// A level entered from outside, with `depth` figures already before `line`.
template <typename Lines>
void enter_line(int line, int depth, const typename Lines::State& seen) {
    if (Lines::room_for(line, line, quantity - depth, seen)) search_line<Lines>(line, depth, seen);
}

template <typename Lines>
void start_lines() {
    const typename Lines::State nothing_placed{};
    for (int line = 0; line < Lines::count() && Lines::room_for(line, line, quantity, nothing_placed); ++line)
        search_line<Lines>(line, 0, nothing_placed);
}

// Rows, for queens (with diagonals) and rooks, on boards of up to
// 64 * Words columns. A level gets the cells of its row that the figures
// above attack, by column and along the two diagonals; going k rows down
// moves a diagonal's cell k columns right (or left), a shift of the mask.
template <int Words, bool diagonals>
struct Rows {
    using Mask = chess::Mask<Words>;
    struct State {
        Mask columns{}, falling{}, rising{};  // falling: column - row kept; rising: column + row kept
    };

    static int count() { return SIZE; }
    static int length(int) { return SIZE; }
    static Cell cell_at(int row, int column) { return {row, column}; }

    // Each row left holds one figure at most. When every row left must take
    // a queen, each of them needs a cell that the queens placed (masks `s`,
    // seen from row `from`) leave free: cells attacked now stay attacked.
    // Only the next three rows are looked at, those the queens crowd most;
    // looking further costs more than it saves.
    static bool room_for(int from, int row, int needed, const State& s) {
        if (needed > SIZE - row) return false;
        if constexpr (Words == 1 && diagonals) {
            if (needed == SIZE - row) {
                const Word full = low_bits(SIZE);
                for (int r = row, last = std::min(SIZE, row + 3); r < last; ++r) {
                    const int k = r - from;
                    if ((~(s.columns[0] | s.falling[0] << k | s.rising[0] >> k) & full) == 0) return false;
                }
            }
        }
        return true;
    }

    static Word free_cells(int, int w, const State& s) {
        Word attacked = s.columns[static_cast<std::size_t>(w)];
        if (diagonals) attacked |= s.falling[static_cast<std::size_t>(w)] | s.rising[static_cast<std::size_t>(w)];
        return ~attacked & low_bits(SIZE - w * word_bits);
    }

    static State with_figure(State s, int, int column) {
        const Word bit = Word{1} << (column % word_bits);
        const auto w = static_cast<std::size_t>(column / word_bits);
        s.columns[w] |= bit;
        s.falling[w] |= bit;
        s.rising[w] |= bit;
        return s;
    }

    // Cells shifted past the board's edge never come back, so they may drop.
    static State seen_from(const State& s, int rows_down) {
        if (!diagonals) return s;
        return {s.columns, shifted_up(s.falling, rows_down), shifted_down(s.rising, rows_down)};
    }

    static Mask shifted_up(const Mask& m, int k) {     // bit i to bit i + k
        if constexpr (Words == 1) return {m[0] << k};  // k < SIZE <= 64
        Mask out{};
        const int words = k / word_bits, bits = k % word_bits;
        for (int i = Words - 1; i >= words; --i) {
            Word w = m[static_cast<std::size_t>(i - words)] << bits;
            if (bits != 0 && i - words - 1 >= 0) w |= m[static_cast<std::size_t>(i - words - 1)] >> (word_bits - bits);
            out[static_cast<std::size_t>(i)] = w;
        }
        return out;
    }

    static Mask shifted_down(const Mask& m, int k) {  // bit i to bit i - k
        if constexpr (Words == 1) return {m[0] >> k};
        Mask out{};
        const int words = k / word_bits, bits = k % word_bits;
        for (int i = 0; i + words < Words; ++i) {
            Word w = m[static_cast<std::size_t>(i + words)] >> bits;
            if (bits != 0 && i + words + 1 < Words)
                w |= m[static_cast<std::size_t>(i + words + 1)] << (word_bits - bits);
            out[static_cast<std::size_t>(i)] = w;
        }
        return out;
    }

    // What the figures standing above `row` attack in it, for a search
    // entered part way down.
    static State seen_in(int row) {
        State s;
        for (int r = 0; r < row; ++r)
            for (int c = 0; c < SIZE; ++c) {
                if (!occupancy.cells[static_cast<std::size_t>(r)].test(c)) continue;
                mark<Words>(s.columns, c);
                if (c + (row - r) < SIZE) mark<Words>(s.falling, c + (row - r));
                if (c - (row - r) >= 0) mark<Words>(s.rising, c - (row - r));
            }
        return s;
    }
};

// Anti-diagonals, for bishops. A level gets the diagonals that the bishops
// placed so far stand on, each parity's diagonals side by side: walking an
// anti-diagonal upward moves the diagonal index by 2, so the walk meets that
// set bit after bit.
template <int Words>
struct AntiDiagonals {
    struct State {
        std::array<Mask<Words>, 2> taken{};  // diagonal d (column - row + SIZE - 1) at [d % 2] bit d / 2
    };

    static int count() { return SIZE > 0 ? 2 * SIZE - 1 : 0; }
    static int length(int k) { return k < SIZE ? k + 1 : 2 * SIZE - 1 - k; }
    static int first_row(int k) { return k < SIZE ? k : SIZE - 1; }
    static Cell cell_at(int k, int position) { return {first_row(k) - position, k - first_row(k) + position}; }
    // The diagonal of the walk's first cell.
    static int first_diagonal(int k) { return (k - first_row(k)) - first_row(k) + SIZE - 1; }

    static Word free_cells(int k, int w, const State& s) {
        const int d = first_diagonal(k);
        const Word taken = window<Words>(s.taken[static_cast<std::size_t>(d % 2)], d / 2 + w * word_bits);
        return ~taken & low_bits(length(k) - w * word_bits);
    }

    static State with_figure(State s, int k, int position) {
        const int d = first_diagonal(k) + 2 * position;
        mark<Words>(s.taken[static_cast<std::size_t>(d % 2)], d / 2);
        return s;
    }

    static State seen_from(const State& s, int) { return s; }

    static State seen_before(int k) {
        State s;
        for (int r = 0; r < SIZE; ++r)
            for (int c = 0; c < SIZE && r + c < k; ++c)
                if (occupancy.cells[static_cast<std::size_t>(r)].test(c))
                    mark<Words>(s.taken[static_cast<std::size_t>((c - r + SIZE - 1) % 2)], (c - r + SIZE - 1) / 2);
        return s;
    }

    // Bishops on the two colours never meet, so each colour is counted apart.
    // Bishops of one colour still to come need distinct anti-diagonals from k on
    // and distinct free diagonals, each pair crossing on the board; and any such
    // pairing is a placement. So the most that fit is a maximum matching between
    // those anti-diagonals and the free diagonals. Anti-diagonal a crosses the
    // diagonals within min(a, 2n - 2 - a) of the middle one (n - 1): the sets are
    // nested, so by Hall's theorem the matching is, over the j anti-diagonals with
    // the shortest reach, the least of (free diagonals in the j-th one's reach)
    // + (anti-diagonals left beyond those j). The bound is exact: a level is
    // entered only if it leads to a result.
    static bool room_for(int, int k, int needed, const State& s) {
        const int n = SIZE;
        const int last = 2 * n - 2;
        int total = 0;
        for (int colour = 0; colour < 2; ++colour) {
            int low = k + ((k ^ colour) & 1);
            int high = last - ((last ^ colour) & 1);
            if (low > high) continue;
            const int antis = (high - low) / 2 + 1;
            const Mask<Words>& taken_of_colour = s.taken[static_cast<std::size_t>((colour + n - 1) & 1)];
            int best = antis;
            for (int j = 1; j <= antis; ++j) {
                // Take the anti-diagonal of shortest reach from whichever end of
                // the run is shorter: the reach rises, then falls, along the run.
                const int reach_low = std::min(low, last - low);
                const int reach_high = std::min(high, last - high);
                const int reach = std::min(reach_low, reach_high);
                if (reach_low <= reach_high)
                    low += 2;
                else
                    high -= 2;
                const int first = n - 1 - reach;
                const int taken = count_set<Words>(taken_of_colour, first / 2, (n - 1 + reach) / 2 + 1);
                best = std::min(best, reach + 1 - taken + (antis - j));
            }
            total += best;
            if (total >= needed) return true;
        }
        return false;
    }
};

// Boards up to a word wide get masks of one word; wider ones, of as many
// words as the largest board needs.
constexpr int widest = words_for(largest_side);

template <bool diagonals>
void rows_from(int row, int depth) {
    if (SIZE <= word_bits)
        enter_line<Rows<1, diagonals>>(row, depth, Rows<1, diagonals>::seen_in(row));
    else
        enter_line<Rows<widest, diagonals>>(row, depth, Rows<widest, diagonals>::seen_in(row));
}

template <bool diagonals>
void start_rows() {
    if (SIZE <= word_bits)
        start_lines<Rows<1, diagonals>>();
    else
        start_lines<Rows<widest, diagonals>>();
}

}  // namespace

void queen(int row, int depth) { rows_from<true>(row, depth); }
void rook(int row, int depth) { rows_from<false>(row, depth); }
void bishop(int diagonal, int depth) {
    if (SIZE <= word_bits)
        enter_line<AntiDiagonals<1>>(diagonal, depth, AntiDiagonals<1>::seen_before(diagonal));
    else
        enter_line<AntiDiagonals<widest>>(diagonal, depth, AntiDiagonals<widest>::seen_before(diagonal));
}

void start_queens() { start_rows<true>(); }
void start_rooks() { start_rows<false>(); }
void start_bishops() {
    if (SIZE <= word_bits)
        start_lines<AntiDiagonals<1>>();
    else
        start_lines<AntiDiagonals<widest>>();
}

}  // namespace chess
