// Queens, rooks and bishops: two of them on one line always attack each
// other, so a placement holds at most one figure per row (queens, rooks) or
// per anti-diagonal (bishops). A level places one figure on its line, cell
// by cell, and hands the later lines to deeper levels; lines may be left
// empty. Placements therefore come out in lexicographic order of their
// figures listed by line, each figure given by its position on its line:
// by column in a row, from the largest row upward on an anti-diagonal.
#include <algorithm>
#include <array>
#include <bit>

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/bishop_room.h"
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

// The search for queens and rooks. `Lines` says what a line is: how many there
// are, which cells of one are free, and how much room is left from one on.
// `State` is what a level hands to the next about the figures placed so far.
// A level is entered only when room_for() says it may lead to a result.
template <typename Lines>
void search_line(int line, int depth, const typename Lines::State& seen) {
    if (interrupt_signal != 0) stop_if_interrupted();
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

    static State seen_before(int k) {
        State s;
        for (int r = 0; r < SIZE; ++r)
            for (int c = 0; c < SIZE && r + c < k; ++c)
                if (occupancy.cells[static_cast<std::size_t>(r)].test(c)) set_taken(s, c - r + SIZE - 1, true);
        return s;
    }

    static bool is_taken(const State& s, int diagonal) {
        return (s.taken[static_cast<std::size_t>(diagonal % 2)][static_cast<std::size_t>(diagonal / 2 / word_bits)] >>
                    (diagonal / 2 % word_bits) &
                1) != 0;
    }

    static void set_taken(State& s, int diagonal, bool taken) {
        Word& w = s.taken[static_cast<std::size_t>(diagonal % 2)][static_cast<std::size_t>(diagonal / 2 / word_bits)];
        const Word bit = Word{1} << (diagonal / 2 % word_bits);
        w = taken ? w | bit : w & ~bit;
    }
};

// Bishops. A level places a bishop on its anti-diagonal, or leaves it empty,
// and hands the next anti-diagonal to a deeper level, so placements come out
// in the order of their bishops by anti-diagonal and position. The most
// bishops that still fit (search/bishop_room.h) is kept as the search goes;
// it is exact, and a bishop farther from the middle diagonal leaves at least
// as much room as one nearer to it. So a level tries only the cells far
// enough out for what is still needed, the two ends of its walk, and leaves
// its anti-diagonal empty only when the rest still has room: every level it
// enters leads to a result.
template <int Words>
class BishopSearch {
public:
    using Lines = AntiDiagonals<Words>;

    /// For a search from anti-diagonal `first` on, with the bishops standing
    /// before it on the diagonals of `seen`.
    BishopSearch(int first, const typename Lines::State& seen) : seen_(seen) {
        room_.reset(SIZE);
        for (int a = 0; a < first; ++a) room_.remove_anti_diagonal(a);
        for (int d = 0; d < Lines::count(); ++d)
            if (Lines::is_taken(seen, d)) room_.take_diagonal(d);
    }

    /// Every placement of `quantity` with `depth` bishops standing before
    /// anti-diagonal `a` and (unless `may_leave_empty`) one on it.
    void start(int a, int depth, bool may_leave_empty) {
        const int needed = quantity - depth;
        if (needed > 0 && a < Lines::count() && room_.most_bishops() >= needed) level(a, depth, may_leave_empty);
    }

private:
    void level(int a, int depth, bool may_leave_empty) {
        ++levels_entered;
        if (interrupt_signal != 0) stop_if_interrupted();
        const int needed = quantity - depth;
        room_.remove_anti_diagonal(a);
        const int reach = Lines::length(a) - 1;
        const int least = room_.least_viable_distance(a % 2, needed - 1);
        if (least <= reach) {
            // Position p lies |reach - 2p| from the middle diagonal.
            const int first_end = (reach - least) / 2 + 1;  // positions 0 .. first_end - 1
            place_from(a, depth, 0, first_end);
            place_from(a, depth, std::max(first_end, reach - first_end + 1), reach + 1);
        }
        if (may_leave_empty && a + 1 < Lines::count() && room_.most_bishops() >= needed) level(a + 1, depth, true);
        room_.restore_anti_diagonal(a);
    }

    // Places the level's bishop on each free cell of positions from .. to - 1
    // of anti-diagonal a in turn.
    void place_from(int a, int depth, int from, int to) {
        for (int w = from / word_bits; w * word_bits < to; ++w) {
            Word candidates = Lines::free_cells(a, w, seen_) & ~low_bits(std::max(0, from - w * word_bits)) &
                              low_bits(to - w * word_bits);
            while (candidates != 0) {
                const int position = w * word_bits + std::countr_zero(candidates);
                candidates &= candidates - 1;
                with_bishop(a, depth, position);
            }
        }
    }

    void with_bishop(int a, int depth, int position) {
        const Cell cell = Lines::cell_at(a, position);
        const int diagonal = Lines::first_diagonal(a) + 2 * position;
        place(cell.row, cell.column);
        Lines::set_taken(seen_, diagonal, true);
        room_.take_diagonal(diagonal);
        // The bishop just placed is the last one needed: the placement is
        // complete, and every extension of it would hold too many.
        if (quantity - depth == 1)
            report_placement();
        else if (a + 1 < Lines::count())
            level(a + 1, depth + 1, true);
        room_.free_diagonal(diagonal);
        Lines::set_taken(seen_, diagonal, false);
        remove(cell.row, cell.column);
    }

    BishopRoom room_;
    typename Lines::State seen_;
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
template <int Words>
void bishops_from(int diagonal, int depth, bool may_leave_empty) {
    BishopSearch<Words>(diagonal, AntiDiagonals<Words>::seen_before(diagonal)).start(diagonal, depth, may_leave_empty);
}

void bishop(int diagonal, int depth) {
    if (SIZE <= word_bits)
        bishops_from<1>(diagonal, depth, false);
    else
        bishops_from<widest>(diagonal, depth, false);
}

void start_queens() { start_rows<true>(); }
void start_rooks() { start_rows<false>(); }
// One level at anti-diagonal 0 that may leave it empty covers every first
// anti-diagonal in turn, as one call per anti-diagonal would.
void start_bishops() {
    if (SIZE <= word_bits)
        bishops_from<1>(0, 0, true);
    else
        bishops_from<widest>(0, 0, true);
}

}  // namespace chess
