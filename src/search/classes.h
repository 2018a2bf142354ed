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

/// The image of the cell (r, c) on a board of side `side` under symmetry
/// `s` (0 to 7), as a cell.
inline int image_at(int r, int c, int side, int s) {
    const int last = side - 1;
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
            return r * side + c;
    }
}

/// The same for `cell`.
inline int image_of(int cell, int side, int s) { return image_at(cell / side, cell % side, side, s); }

/// The first-member test of one search: the figures standing when it starts
/// (a part's prefix, say), then the figures it places in its order.
class ClassCheck {
public:
    ClassCheck(int side, KeyOf key_of, const Position& board);

    /// Whether a figure on `cell`, with `depth` figures standing before it,
    /// may be part of a class's first member; never false for one. The
    /// first figure of a first member has the least key of every image of
    /// every figure: so it is the least of its own images, and no later
    /// figure has an image before it. The symmetries that keep the first
    /// figure where it is map the placement onto one that starts alike, so
    /// that the second figure decides: it is the least of its own images by
    /// those, and no later figure has such an image before it.
    bool admits(int cell, int depth) {
        const int least = least_image_key(cell);
        if (depth == 0) {
            if (least != image_key(cell, 0)) return false;
            first_is(cell);
            return true;
        }
        if (least < first_key_) return false;
        if (keeping_first_ == 0) return true;
        if (depth == 1) return second_is(cell);
        return least_kept_image_key(cell) >= second_key_;
    }

    /// On boards of one word a row: the cells of every row that admits()
    /// takes for a figure with `depth` before it (at least one), as bits,
    /// row by row: stays where it is for as long as the test lasts.
    const Word* admitted_rows(int depth) const { return admitted(depth).rows.data(); }
    /// The same on the edges a first member narrows most: in the first
    /// column, row r as bit r; in the last, row r as bit side - 1 - r; and
    /// in the last row.
    struct Edges {
        Word first_column = 0, last_column_upward = 0, last_row = 0;
    };
    const Edges& admitted_on_edges(int depth) const { return admitted(depth).edges; }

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
    int image_cell(int cell, int s) const {
        if (!image_cells_.empty())
            return image_cells_[static_cast<std::size_t>(s) * least_.size() + static_cast<std::size_t>(cell)];
        return image_of(cell, n_, s);
    }
    // The least key of the images of `cell` by the symmetries that keep
    // the first figure where it is, the identity apart.
    int least_kept_image_key(int cell) const {
        int least = image_key(cell, 0);
        for (int s = 1; s < symmetries; ++s)
            if ((keeping_first_ >> s & 1) != 0) least = std::min(least, image_key(cell, s));
        return least;
    }
    // The placement's first figure stands on `cell`, or its second, which
    // is admitted or not.
    void first_is(int cell);
    // Marks the cells of a placement tested as held, or no longer.
    void mark(const std::vector<int>& cells, std::uint8_t value);
    bool held(int cell) const { return holds_[static_cast<std::size_t>(cell)] != 0; }
    // The symmetry that undoes `s`: the quarter turns undo each other, the
    // half turn and the mirrors themselves.
    static int inverse_of(int s) { return s == 1 ? 3 : s == 3 ? 1 : s; }
    // -1 where the image of the marked placement by symmetry `s` comes
    // before it, 0 where it is the placement itself, else 1.
    int compare_with_image(const std::vector<int>& cells, int s) const;
    bool second_is(int cell);

    // What admits() takes on each row of a board of one word a row, and on
    // its edges.
    struct Admitted {
        std::vector<Word> rows;
        Edges edges;
    };
    const Admitted& admitted(int depth) const { return depth >= 2 ? after_second_ : after_first_; }
    // Fills `admitted` with the cells `takes` admits.
    template <class Takes>
    void fill(Admitted& admitted, Takes takes) const;

    int n_;
    KeyOf key_of_;
    int first_cell_ = -1, first_key_ = 0, second_key_ = -1;  // the placement's first figures
    // A cell by its row and its bit in that row, on boards of one word a row.
    struct Cell {
        std::size_t row = 0;
        Word bit = 0;
    };
    std::array<Cell, symmetries> first_cells_{};  // per symmetry: the cell it maps onto the first figure's
    unsigned keeping_first_ = 0;      // the symmetries that keep the first figure's cell, as bits, the identity apart
    std::vector<int> least_;          // per cell: the least key of its images, on boards that keep a table
    std::vector<int> image_keys_of_;  // per symmetry and cell: the key of the cell's image, on those boards
    Admitted after_first_, after_second_;  // on boards of one word a row; alike until a second figure narrows them
    std::vector<int> image_cells_;         // per symmetry and cell: the cell's image, on those boards
    std::vector<int> cells_;               // the placement tested
    std::vector<std::uint8_t> holds_;      // per cell: whether the placement tested holds it
};

}  // namespace chess
