// The most knights that still fit on the cells a knight search has left
// open, kept exact as cells close. Knights always move between the two
// colours of the board, so their graph is bipartite, and the largest set of
// knights that do not attack each other on any set of cells is the number of
// cells less a maximum matching of them (Koenig). The matching is kept as
// the cells close: closing a matched cell frees its partner, and one search
// for an augmenting path from that partner makes the matching maximum again,
// since any augmenting path of the smaller set of cells must start there.
// Every change is logged, so a search can go back to any earlier state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace chess {

class KnightRoom {
public:
    /// A point in the log to go back to.
    using Mark = std::size_t;

    /// Opens every cell of an n x n board (n >= 0) and builds a maximum
    /// matching of them; forgets every mark.
    void reset(int n);

    /// Takes `cell` (row * n + column) out of the open set, if it is open,
    /// and keeps the matching maximum.
    void close(int cell);

    bool is_open(int cell) const { return open_[static_cast<std::size_t>(cell)] != 0; }

    /// The cell matched with `cell`, or -1.
    int partner(int cell) const { return mate_[static_cast<std::size_t>(cell)]; }

    /// The largest number of mutually non-attacking knights on the open cells.
    int most_knights() const { return open_count_ - matched_; }

    int open_cells() const { return open_count_; }

    /// The current state, for undo_to().
    Mark mark() const { return log_.size(); }

    /// Puts the open set and the matching back exactly as they were at `m`,
    /// a mark taken since the last reset and not undone past.
    void undo_to(Mark m);

private:
    // One logged change: a cell's partner before it changed, or (for
    // cell < 0) the closing of cell -1 - cell with the matching's size before.
    struct Change {
        int cell, before;
    };

    void set_partner(int cell, int other);
    bool augment_from(int root);
    int neighbours(int cell, int* out) const;

    int n_ = 0;
    std::vector<int> mate_;
    std::vector<std::uint8_t> open_;
    std::vector<std::uint32_t> seen_;  // visit stamps of the augmenting search
    std::uint32_t stamp_ = 0;
    int open_count_ = 0;
    int matched_ = 0;  // pairs in the matching
    std::vector<Change> log_;
    // The augmenting search's own stack: a cell and how many of its
    // neighbours it has tried.
    struct Step {
        int cell, tried;
    };
    std::vector<Step> path_;
};

}  // namespace chess
