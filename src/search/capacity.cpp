#include "search/capacity.h"

#include <algorithm>

#include "board/state.h"

namespace chess {

namespace {

int ceil_half(int n) { return (n + 1) / 2; }

// Kings: split the cells into blocks of at most 2 x 2, each of which holds
// one king at most. Two ways to pair the rows; either is a bound.
int king_bound(int n, int row, int column) {
    const int rows_below = n - 1 - row;
    const int width = n - column;
    const int row_alone = ceil_half(width) + ceil_half(rows_below) * ceil_half(n);
    if (rows_below == 0) return row_alone;
    const int paired = ceil_half(width) + ceil_half(column) + ceil_half(rows_below - 1) * ceil_half(n);
    return std::min(row_alone, paired);
}

// Knights always move between the two colours of the board, so their graph
// is bipartite and the largest set of knights that do not attack each other
// is the number of cells less a maximum matching (Koenig). The cells are
// added from the last one backward; each new cell raises the matching by at
// most one, found by one search for an augmenting path from it.
class KnightMatching {
public:
    explicit KnightMatching(int n) : n_(n), mate_(static_cast<std::size_t>(n) * n, -1), seen_(mate_.size(), 0) {}

    std::vector<int> capacities() {
        const int cells = n_ * n_;
        std::vector<int> capacity(static_cast<std::size_t>(cells) + 1, 0);
        int matched = 0;
        for (int i = cells - 1; i >= 0; --i) {
            ++stamp_;
            if (augment(i, i)) ++matched;
            capacity[static_cast<std::size_t>(i)] = (cells - i) - matched;
        }
        return capacity;
    }

private:
    // Looks for an augmenting path from free cell v through cells >= `added`.
    bool augment(int v, int added) {
        const int row = v / n_;
        const int column = v % n_;
        for (const Offset& o : knight_reach.cells) {
            const int r = row + o.rows;
            const int c = column + o.columns;
            if (r < 0 || r >= n_ || c < 0 || c >= n_) continue;
            const int u = r * n_ + c;
            if (u < added || seen_[static_cast<std::size_t>(u)] == stamp_) continue;
            seen_[static_cast<std::size_t>(u)] = stamp_;
            const int partner = mate_[static_cast<std::size_t>(u)];
            if (partner < 0 || augment(partner, added)) {
                mate_[static_cast<std::size_t>(u)] = v;
                mate_[static_cast<std::size_t>(v)] = u;
                return true;
            }
        }
        return false;
    }

    int n_;
    std::vector<int> mate_;
    std::vector<int> seen_;
    int stamp_ = 0;
};

// Above this side the matching would cost more than a search on such a
// board can use; the count of cells left is the bound there.
constexpr int largest_side_matched = 64;

}  // namespace

std::vector<int> walk_capacity(const Reach& reach) {
    const int n = SIZE;
    const int cells = n * n;
    if (&reach == &knight_reach && n <= largest_side_matched) return KnightMatching(n).capacities();
    std::vector<int> capacity(static_cast<std::size_t>(cells) + 1, 0);
    for (int i = cells - 1; i >= 0; --i) {
        const int left = cells - i;
        capacity[static_cast<std::size_t>(i)] = &reach == &king_reach ? king_bound(n, i / n, i % n) : left;
    }
    // A region holds no more than any region that contains it.
    for (int i = cells - 1; i > 0; --i)
        capacity[static_cast<std::size_t>(i)] =
            std::min(capacity[static_cast<std::size_t>(i)], capacity[static_cast<std::size_t>(i) - 1]);
    return capacity;
}

// Bishops on the two colours never meet, so each colour is bounded apart:
// every bishop still to come needs an anti-diagonal of its colour from k on,
// and a free diagonal of its colour that crosses one of them.
int bishop_capacity(int k) {
    const int n = SIZE;
    const int last = 2 * n - 2;
    int total = 0;
    for (int colour = 0; colour < 2; ++colour) {
        const int first_anti = k + ((k ^ colour) & 1);
        const int antis = first_anti > last ? 0 : (last - first_anti) / 2 + 1;
        if (antis == 0) continue;
        // Diagonal d meets anti-diagonals up to 2n - 2 - |d - (n - 1)|, and
        // its cells have the colour of d + n - 1.
        const int parity = (colour + n - 1) & 1;
        int lo = std::max(0, first_anti - n + 1);
        int hi = std::min(last, 3 * n - 3 - first_anti);
        lo += (lo ^ parity) & 1;
        hi -= (hi ^ parity) & 1;
        if (lo > hi) continue;
        const int base = parity * n;
        const int diagonals = (hi - lo) / 2 + 1;
        const int taken = occupancy.diagonals_along_anti.count(base + lo / 2, base + hi / 2 + 1);
        total += std::min(antis, diagonals - taken);
    }
    return total;
}

}  // namespace chess
