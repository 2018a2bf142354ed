// Bishops, anti-diagonal by anti-diagonal. Two bishops on one anti-diagonal
// always attack each other, so a level places one bishop on its
// anti-diagonal, walking it from its largest row upward, and hands every
// later anti-diagonal to a deeper level. Placements come out in
// lexicographic order of their bishops listed by anti-diagonal, each given
// by its place in that walk.
#include <algorithm>

#include "search/line_walk.h"
#include "search/search.h"

namespace chess {

namespace {

// A level gets the diagonals that the bishops placed so far stand on, each
// parity's diagonals side by side: walking an anti-diagonal upward moves
// the diagonal index by 2, so the walk meets that set bit after bit.
template <int Words>
struct AntiDiagonals {
    using Mask = BitSet<Words>;
    static constexpr int words = Words;
    struct State {
        std::array<Mask, 2> taken;  // diagonal d (column - row + SIZE - 1) at [d % 2] bit d / 2
    };

    static int count() { return SIZE > 0 ? 2 * SIZE - 1 : 0; }
    static int length(int k) { return k < SIZE ? k + 1 : 2 * SIZE - 1 - k; }
    static int first_row(int k) { return k < SIZE ? k : SIZE - 1; }
    static Cell cell_at(int k, int at) { return {first_row(k) - at, k - first_row(k) + at}; }
    // The diagonal of the walk's first cell.
    static int first_diagonal(int k) { return (k - first_row(k)) - first_row(k) + SIZE - 1; }
    static int diagonal_of(Cell cell) { return cell.column - cell.row + SIZE - 1; }

    static Word free_cells(int k, int w, const State& s) {
        const int d = first_diagonal(k);
        const Word taken = s.taken[static_cast<std::size_t>(d % 2)].window(d / 2 + w * word_bits);
        return ~taken & low_bits(length(k) - w * word_bits);
    }

    static State with_figure(State s, int k, int at) {
        const int d = first_diagonal(k) + 2 * at;
        s.taken[static_cast<std::size_t>(d % 2)].set(d / 2);
        return s;
    }

    static State seen_from(const State& s, int) { return s; }

    // The diagonals of the bishops standing on anti-diagonals before k.
    static State seen_before(int k) {
        State s;
        for (int r = 0; r < SIZE; ++r)
            for (int c = 0; c < SIZE && r + c < k; ++c)
                if (position.holds(r, c)) {
                    const int d = diagonal_of({r, c});
                    s.taken[static_cast<std::size_t>(d % 2)].set(d / 2);
                }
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
            const Mask& taken_of_colour = s.taken[static_cast<std::size_t>((colour + n - 1) & 1)];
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
                const int taken = taken_of_colour.count_in(first / 2, (n - 1 + reach) / 2 + 1);
                best = std::min(best, reach + 1 - taken + (antis - j));
            }
            total += best;
            if (total >= needed) return true;
        }
        return false;
    }
};

}  // namespace

void bishop(int diagonal, int depth) {
    with_row_words([&]<int Words>() { enter_line<AntiDiagonals<Words>>(diagonal, depth); });
}

void start_bishops() {
    with_row_words([]<int Words>() { start_lines<AntiDiagonals<Words>>(); });
}

}  // namespace chess
