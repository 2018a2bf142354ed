#include "search/bishop_room.h"

#include <algorithm>
#include <cstdlib>

namespace chess {

namespace {

// Added to the term of an anti-diagonal that is no longer left, so that it
// never becomes a least term; far above any term of a board.
constexpr int gone = 1 << 24;

}  // namespace

void BishopRoom::MinAddTree::build(const std::vector<int>& leaves) {
    size_ = static_cast<int>(leaves.size());
    min_.assign(4 * leaves.size(), 0);
    extra_.assign(4 * leaves.size(), 0);
    build(1, 0, size_, leaves);
}

void BishopRoom::MinAddTree::build(int node, int lo, int hi, const std::vector<int>& leaves) {
    const auto v = static_cast<std::size_t>(node);
    if (hi - lo == 1) {
        min_[v] = leaves[static_cast<std::size_t>(lo)];
        return;
    }
    const int mid = (lo + hi) / 2;
    build(2 * node, lo, mid, leaves);
    build(2 * node + 1, mid, hi, leaves);
    min_[v] = std::min(min_[2 * v], min_[2 * v + 1]);
}

void BishopRoom::MinAddTree::add(int node, int lo, int hi, int from, int to, int delta) {
    if (to <= lo || hi <= from) return;
    const auto v = static_cast<std::size_t>(node);
    if (from <= lo && hi <= to) {
        min_[v] += delta;
        extra_[v] += delta;
        return;
    }
    // Only into a half the range reaches: a call per node touched.
    const int mid = (lo + hi) / 2;
    if (from < mid) add(2 * node, lo, mid, from, to, delta);
    if (mid < to) add(2 * node + 1, mid, hi, from, to, delta);
    min_[v] = extra_[v] + std::min(min_[2 * v], min_[2 * v + 1]);
}

// Down from the root, into the right half whenever it holds a leaf <= x;
// `above` is what the nodes passed add to the leaves below them.
int BishopRoom::MinAddTree::last_at_most(int x) const {
    if (size_ == 0 || min_[1] > x) return -1;
    std::size_t node = 1;
    int lo = 0, hi = size_, above = 0;
    while (hi - lo > 1) {
        above += extra_[node];
        const int mid = (lo + hi) / 2;
        if (min_[2 * node + 1] + above <= x) {
            node = 2 * node + 1;
            lo = mid;
        } else {
            node = 2 * node;
            hi = mid;
        }
    }
    return lo;
}

void BishopRoom::reset(int n) {
    n_ = n;
    const int anti_diagonals = n > 0 ? 2 * n - 1 : 0;
    leaf_of_.assign(static_cast<std::size_t>(anti_diagonals), 0);
    for (int colour = 0; colour < 2; ++colour) {
        Colour& c = colours_[static_cast<std::size_t>(colour)];
        // By reach: a = r and its mirror 2n - 2 - r share reach r.
        std::vector<int> order;
        for (int r = colour; r <= n - 1; r += 2) {
            order.push_back(r);
            if (2 * n - 2 - r != r) order.push_back(2 * n - 2 - r);
        }
        const int left = static_cast<int>(order.size());
        std::vector<int> leaves{left};  // "none": every anti-diagonal left is free to hold one
        c.leaf_reach.assign(1, -1);
        for (int j = 1; j <= left; ++j) {
            const int a = order[static_cast<std::size_t>(j) - 1];
            const int reach = std::min(a, 2 * n - 2 - a);
            leaf_of_[static_cast<std::size_t>(a)] = j;
            c.leaf_reach.push_back(reach);
            leaves.push_back(reach + 1 + (left - j));  // every diagonal within reach is free
        }
        c.terms.build(leaves);
        c.first_reach.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
        for (int t = 0; t < n; ++t)
            c.first_reach[static_cast<std::size_t>(t)] = static_cast<int>(
                std::lower_bound(c.leaf_reach.begin() + 1, c.leaf_reach.end(), t) - c.leaf_reach.begin());
    }
}

void BishopRoom::remove_anti_diagonal(int a) {
    MinAddTree& terms = colours_[static_cast<std::size_t>(a % 2)].terms;
    const int leaf = leaf_of_[static_cast<std::size_t>(a)];
    terms.add(leaf, leaf + 1, gone);
    terms.add(0, leaf, -1);
}

void BishopRoom::restore_anti_diagonal(int a) {
    MinAddTree& terms = colours_[static_cast<std::size_t>(a % 2)].terms;
    const int leaf = leaf_of_[static_cast<std::size_t>(a)];
    terms.add(0, leaf, +1);
    terms.add(leaf, leaf + 1, -gone);
}

void BishopRoom::take_diagonal(int d) {
    const int t = std::abs(d - (n_ - 1));
    Colour& c = colours_[static_cast<std::size_t>(t % 2)];
    c.terms.add(c.first_reach[static_cast<std::size_t>(t)], static_cast<int>(c.leaf_reach.size()), -1);
}

void BishopRoom::free_diagonal(int d) {
    const int t = std::abs(d - (n_ - 1));
    Colour& c = colours_[static_cast<std::size_t>(t % 2)];
    c.terms.add(c.first_reach[static_cast<std::size_t>(t)], static_cast<int>(c.leaf_reach.size()), +1);
}

int BishopRoom::most_bishops(int colour) const { return colours_[static_cast<std::size_t>(colour)].terms.minimum(); }

// Taking a diagonal at distance t lowers the terms of reach >= t by one.
// Room for x = beyond - (the other colour's most) of this colour is left
// when every term stays >= x: no term may be below x now, and every term
// equal to x must have a reach below t.
int BishopRoom::least_viable_distance(int colour, int beyond) const {
    const Colour& c = colours_[static_cast<std::size_t>(colour)];
    const int x = beyond - most_bishops(1 - colour);
    if (c.terms.minimum() < x) return no_distance;
    const int last = c.terms.last_at_most(x);
    return last < 0 ? 0 : c.leaf_reach[static_cast<std::size_t>(last)] + 1;
}

}  // namespace chess
