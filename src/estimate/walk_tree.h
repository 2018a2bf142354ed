// The tree of a walk, as the estimate goes down it. Its nodes are the
// placements of the walk's first figures in the search's order, from the
// figures standing at its root; the children of a node of d figures are the
// placements of d + 1 figures that the kind's own search, started from the
// node's board and cut at d + 1 figures (search/task.h: cut_depth), reports,
// and those of the last figure are the complete placements it reports uncut.
// Each search prunes as the walk does, so the tree is the walk's: its leaves
// at the full amount are the walk's results, and the levels these searches
// enter, summed over the nodes, are the levels the walk enters. Only the
// knights' differ: their walk keeps the room of the cells still open once
// its own dead ends have earned it, where a search started at a node that
// wants many knights for what is open keeps it from the start, and their
// tree enters up to a third fewer levels.
#pragma once

#include <memory>
#include <vector>

#include "board/position.h"
#include "board/reporter.h"
#include "search/search.h"

namespace chess {

/// A kind's search and its order of keys, as the searches give them
/// (search/search.h), and the room tables its side shares.
struct ProbedSearch {
    PlaceFigures place;
    int (*key_of)(int cell, int side);
    int (*keys_of)(int side);
    bool (*may_hold)(const SideTables& tables, int side, int key, int needed);
    void (*prepare)(SideTables& tables, int side);  // nullptr: nothing to share
};

inline constexpr ProbedSearch probed_queens{place_queens, cell_key, cell_keys, rows_may_hold, nullptr};
inline constexpr ProbedSearch probed_rooks{place_rooks, cell_key, cell_keys, rows_may_hold, nullptr};
inline constexpr ProbedSearch probed_bishops{place_bishops, bishop_key, bishop_keys, diagonals_may_hold, nullptr};
inline constexpr ProbedSearch probed_kings{place_kings, cell_key, cell_keys, kings_may_hold, prepare_kings};
inline constexpr ProbedSearch probed_knights{place_knights, cell_key, cell_keys, knights_may_hold, prepare_knights};

/// The keys a next figure may take, [from, end): from the key after the
/// last figure's to the end of a line, a run of `side` keys from a multiple
/// of `side` (the rows of the searches by rows and by cells, the
/// anti-diagonals of the bishops').
struct NextKeys {
    int from = 0, end = 0;
};

/// A node of the tree, on a board of the tree's own: the figures standing.
class WalkTree {
public:
    /// The tree of the walk of `amount` figures on a board of side `side`
    /// (0 to largest_side) whose root is `prefix` standing: cells
    /// (row * side + column) in the search's order, no two attacking each
    /// other. `tables` are the side's, as the searches share them; they must
    /// outlive the tree.
    WalkTree(const ProbedSearch& search, int side, int amount, const SideTables& tables,
             const std::vector<int>& prefix);

    int side() const { return side_; }
    /// Where a cell stands in the search's order of keys, and how many keys
    /// the board has.
    int key_of(int cell) const { return search_.key_of(cell, side_); }
    int keys() const { return search_.keys_of(side_); }
    int depth() const { return static_cast<int>(standing_.size()); }
    int amount() const { return amount_; }
    /// The node is a complete placement, or more: no figure is to come.
    bool complete() const { return depth() >= amount_; }

    /// The row of the last figure standing; 0 for none.
    int last_row() const { return standing_.empty() ? 0 : standing_.back() / side_; }

    /// Back to the root, the prefix alone standing.
    void back_to_root();
    /// Goes down to the child with the next figure on `cell`, and back up.
    void stand(int cell);
    void step_back();

    /// The keys on which the next figure may stand: from the one after the
    /// last figure's (the first for none) up to the end of the last line
    /// from which the keys of an empty board may still hold what comes after
    /// the next figure. No child has its figure outside them.
    NextKeys next_keys() const;

    /// The search of the next figure from this node, with that figure's key
    /// in `keys`: hands each child there to `reporter`, with its figures
    /// standing on the board the reporter gets, and returns the levels it
    /// entered for them. For a complete node, the walk itself, which places
    /// nothing. The node is as it was when this returns.
    SearchCounts next_figures(KeyRange keys, Reporter& reporter);

    /// The row and column of the one figure on `board`, the tree's own,
    /// beyond the node's: the next figure, while next_figures() reports a
    /// child. Looked for outward from `hint_row`: children come in the
    /// search's order, so the row of the last one found is a good start.
    struct Square {
        int row = -1, column = -1;
    };
    Square new_figure(const Position& board, int hint_row) const;

private:
    ProbedSearch search_;
    int side_, amount_;
    const SideTables& tables_;
    // Large (a board of side 1000 holds 3 MB of result text): one per tree,
    // on the heap.
    std::unique_ptr<Position> board_;
    std::vector<RowBits> node_rows_;  // the node's figures, as the board's rows had them before a search
    std::vector<int> standing_;       // the node's figures, in the search's order
    std::size_t root_depth_ = 0;
};

}  // namespace chess
