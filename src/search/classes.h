// The classes of placements that the eight symmetries of the square board
// map onto each other: the quarter, half and three-quarter turns, the two
// mirrors through the middle lines and the two through the diagonals. Every
// kind of figure attacks alike in every image of the board, so each image
// of a placement is a placement, and the placements fall into classes of 8,
// 4, 2 or 1. A class's first member is the one that comes first in the
// order of the kind's search: its figures' keys, in ascending order, are
// lexicographically the least of the class.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/position.h"

namespace chess {

/// Which placements a search reports (Task::members).
enum class ClassMembers : std::uint8_t {
    every,    // every placement
    first,    // the first member of each class
    weighed,  // the first member of each class, reported once for each member of its class
};

/// Where a cell (row * side + column) stands in a search's order.
using KeyOf = int (*)(int cell, int side);

/// The symmetries of the square, the identity first.
inline constexpr int symmetries = 8;

/// The image of `cell` on a board of side `side` under symmetry `s` (0 to 7).
inline int image_of(int cell, int side, int s) {
    const int r = cell / side, c = cell % side, last = side - 1;
    switch (s) {
        case 1:  // a quarter turn
            return c * side + (last - r);
        case 2:  // half a turn
            return (last - r) * side + (last - c);
        case 3:  // three quarters
            return (last - c) * side + r;
        case 4:  // the columns mirrored
            return r * side + (last - c);
        case 5:  // the rows mirrored
            return (last - r) * side + c;
        case 6:  // through the main diagonal
            return c * side + r;
        case 7:  // through the other diagonal
            return (last - c) * side + (last - r);
        default:
            return cell;
    }
}

/// The first-member test of one search: the figures standing when it starts
/// (a part's prefix, say), then the figures it places in its order.
class ClassCheck {
public:
    ClassCheck(int side, KeyOf key_of, const Position& board);

    /// Whether a figure on `cell`, with `depth` figures standing before it,
    /// may be part of a class's first member. A first member's first figure
    /// is the least key of every image of every figure of it: so the first
    /// figure is the least of its own images, and every later one has no
    /// image before the first. Never false for a first member.
    bool admits(int cell, int depth) {
        const int least = least_image_key(cell);
        if (depth == 0) {
            if (least != key_of_(cell, n_)) return false;
            first_is(least);
            return true;
        }
        return least >= first_key_;
    }

    /// On boards of one word a row: the cells of `row` that admits() takes
    /// for a later figure, as bits, while a first figure stands.
    Word admitted_in_row(int row) const { return admitted_rows_[static_cast<std::size_t>(row)]; }
    /// The same on any row from `row` on.
    Word admitted_from_row(int row) const { return admitted_below_[static_cast<std::size_t>(row)]; }

    /// For the complete placement on `board`: 0 where it is not its class's
    /// first member, else the size of its class.
    int class_size(const Position& board);

    /// The same for a placement given as its cells.
    int class_size_of(const std::vector<int>& cells);

private:
    int least_image_key(int cell) const {
        if (!least_.empty()) return least_[static_cast<std::size_t>(cell)];
        return least_image_key_of(cell);
    }
    int least_image_key_of(int cell) const;
    int image_key(int cell, int s) const {
        if (!image_keys_of_.empty())
            return image_keys_of_[static_cast<std::size_t>(s) * least_.size() + static_cast<std::size_t>(cell)];
        return key_of_(image_of(cell, n_, s), n_);
    }
    // The placement's first figure has key `key`.
    void first_is(int key);

    int n_;
    KeyOf key_of_;
    int first_key_ = 0;                 // the key of the placement's first figure
    std::vector<int> least_;            // per cell: the least key of its images, on boards that keep a table
    std::vector<int> image_keys_of_;    // per symmetry and cell: the key of the cell's image, on those boards
    std::vector<Word> admitted_rows_;   // per row, on boards of one word a row: what admits() takes
    std::vector<Word> admitted_below_;  // per row: what admits() takes on it or a later one
    int rows_admitted_after_ = -1;      // the first key they are for
    std::vector<int> cells_;            // the placement tested
    std::vector<int> keys_;             // its keys, ascending
    std::vector<int> image_keys_;       // an image's keys, ascending
};

}  // namespace chess
