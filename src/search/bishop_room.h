// The most bishops that still fit, kept as a bishop search goes. Bishops on
// the two colours never meet, so each colour is counted apart. Bishops of
// one colour still to come need distinct anti-diagonals among those left and
// distinct free diagonals, each pair crossing on the board, and any such
// pairing is a placement; so the most that fit is a maximum matching between
// the two. Anti-diagonal a crosses the diagonals of its colour within
// reach(a) = min(a, 2n - 2 - a) of the middle diagonal n - 1: the sets are
// nested, so by Hall's theorem the matching is the least of the terms
//   (free diagonals within the j-th reach) + (anti-diagonals left after it)
// over the anti-diagonals left, taken in order of reach, and the term
// "none", the count of anti-diagonals left. The terms sit in a tree with
// range add and range minimum, in that fixed order: taking a diagonal at
// distance t from the middle lowers the terms of reach >= t by one; removing
// an anti-diagonal drops its term and lowers the terms before it by one.
// Every change has its exact inverse.
#pragma once

#include <array>
#include <vector>

namespace chess {

class BishopRoom {
public:
    /// No distance keeps a result reachable.
    static constexpr int no_distance = 1 << 30;

    /// Every anti-diagonal of an n x n board left, every diagonal free (n >= 0).
    void reset(int n);

    /// Anti-diagonal a (row + column) leaves the ones still to come, or comes
    /// back; each only in that state.
    void remove_anti_diagonal(int a);
    void restore_anti_diagonal(int a);

    /// Diagonal d (column - row + n - 1) gets a bishop, or loses it; each
    /// only in that state.
    void take_diagonal(int d);
    void free_diagonal(int d);

    /// The most bishops on the anti-diagonals left of one colour (a % 2),
    /// or of both.
    int most_bishops(int colour) const;
    int most_bishops() const { return most_bishops(0) + most_bishops(1); }

    /// For a bishop to be placed on a free diagonal of `colour` (its distance
    /// from the middle diagonal has that parity) with `beyond` more bishops of
    /// either colour needed after it on the anti-diagonals left: the least t
    /// such that a diagonal at distance t leaves room for them. Room after
    /// taking a diagonal never falls as its distance grows, so exactly the
    /// distances >= t do; no_distance when none does.
    int least_viable_distance(int colour, int beyond) const;

private:
    // Range add and minimum over the leaves 0 .. size - 1.
    class MinAddTree {
    public:
        void build(const std::vector<int>& leaves);
        void add(int lo, int hi, int delta) { add(1, 0, size_, lo, hi, delta); }  // leaves lo .. hi - 1
        int minimum() const { return min_[1]; }
        /// The last leaf whose value is at most x, or -1.
        int last_at_most(int x) const;

    private:
        void build(int node, int lo, int hi, const std::vector<int>& leaves);
        void add(int node, int lo, int hi, int from, int to, int delta);

        int size_ = 0;
        std::vector<int> min_;    // per node: the least leaf below, its own add included
        std::vector<int> extra_;  // per node: added to every leaf below
    };

    struct Colour {
        MinAddTree terms;              // leaf 0: "none"; then one per anti-diagonal, by reach
        std::vector<int> leaf_reach;   // per leaf; -1 for "none"
        std::vector<int> first_reach;  // per distance t: the first leaf of reach >= t
    };

    int n_ = 0;
    std::array<Colour, 2> colours_;
    std::vector<int> leaf_of_;  // per anti-diagonal: its leaf in its colour's tree
};

}  // namespace chess
