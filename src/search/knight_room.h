// The most knights that still fit on the cells a knight search has left
// open, kept exact as cells close. Knights always move between the two
// colours of the board, so their graph is bipartite, and the largest set of
// knights that do not attack each other on any set of cells is the number of
// cells less a maximum matching of them (Koenig). The matching is kept as
// the cells close: closing a matched cell frees its partner, and one search
// for an augmenting path from that partner makes the matching maximum again,
// since any augmenting path of the smaller set of cells must start there.
// Every change is logged, so a search can go back to any earlier state.
// Where far fewer knights are wanted than fit, no bound can prune and the
// matching is not worth keeping; a search starts keeping it where it may.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace chess {

class KnightRoom {
public:
    /// A point in the log to go back to.
    using Mark = std::size_t;

    /// Opens every cell of an n x n board (n >= 0), with no matching kept
    /// yet; forgets every mark.
    void reset(int n);

    /// Builds a maximum matching of the open cells, all of which are at or
    /// after `from`, and keeps it from now on, until undone. Costs about the
    /// open cells once; keeping it costs one search per matched cell closed.
    void keep_matching(int from);
    bool matching_kept() const { return kept_; }

    /// Takes `cell` (row * n + column) out of the open set, if it is open,
    /// and keeps the matching maximum.
    void close(int cell);

    /// Takes out of the open set every cell that a knight on `cell` attacks.
    void close_attacked_from(int cell);

    bool is_open(int cell) const { return open_[static_cast<std::size_t>(cell)] != 0; }

    /// The cell matched with `cell`, or -1.
    int partner(int cell) const { return mate_[static_cast<std::size_t>(cell)]; }

    /// While the matching is kept: the largest number of mutually
    /// non-attacking knights on the open cells.
    int most_knights() const { return open_count_ - matched_; }

    /// The open cells of the colour (row + column parity) that has more of
    /// them: knights on one colour never attack each other, so at least
    /// that many fit, matching kept or not.
    int one_colour_knights() const { return std::max(open_of_colour_[0], open_of_colour_[1]); }

    int open_cells() const { return open_count_; }

    /// The current state, for undo_to().
    Mark mark() const { return log_.size(); }

    /// Puts the open set and the matching back exactly as they were at `m`,
    /// a mark taken since the last reset and not undone past.
    void undo_to(Mark m);

private:
    // One logged change: a cell's partner before it changed; for cell < 0
    // the closing of cell -1 - cell, with the matching's size before; or
    // the start of keeping the matching.
    struct Change {
        int cell, before;
    };
    static constexpr int kept_change = std::numeric_limits<int>::min();

    void set_partner(int cell, int other);
    void new_stamp();
    bool augment_from(int root);
    int neighbours(int cell, int* out) const;
    int colour(int cell) const { return (cell / n_ + cell % n_) % 2; }

    int n_ = 0;
    std::vector<int> mate_;
    std::vector<std::uint8_t> open_;
    std::vector<std::uint32_t> seen_;  // visit stamps of the augmenting search
    std::uint32_t stamp_ = 0;
    int open_count_ = 0;
    std::array<int, 2> open_of_colour_{};  // by (row + column) % 2
    int matched_ = 0;                      // pairs in the matching
    bool kept_ = false;
    std::vector<Change> log_;
    // The augmenting search's own stack: a cell and how many of its
    // neighbours it has tried.
    struct Step {
        int cell, tried;
    };
    std::vector<Step> path_;
};

/// For each cell index i = row * n + column of a board of side n, and for
/// n * n: at least the most mutually non-attacking knights on the cells
/// i .. n^2 - 1 of an empty board, exact up to the side where the matching
/// is made. Never rises with i.
std::vector<int> knight_room_table(int n);

}  // namespace chess
