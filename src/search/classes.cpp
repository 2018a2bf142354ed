#include "search/classes.h"

#include <algorithm>
#include <bit>

namespace chess {

namespace {

// Boards up to this many cells keep each cell's least image key in a table,
// built once per search: a few hundred kilobytes at most.
constexpr int most_table_cells = 1 << 16;

}  // namespace

int image_of(int cell, int side, int s) {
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

ClassCheck::ClassCheck(int side, KeyOf key_of, const Position& board) : n_(side), key_of_(key_of) {
    if (n_ <= 0) return;
    if (n_ * n_ <= most_table_cells) {
        least_.resize(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_));
        for (int cell = 0; cell < n_ * n_; ++cell) least_[static_cast<std::size_t>(cell)] = least_image_key_of(cell);
    }
    // Figures standing at the start come first in the search's order.
    const std::vector<int> standing = cells_standing(board, n_);
    if (!standing.empty()) {
        first_key_ = key_of_(standing.front(), n_);
        for (const int cell : standing) first_key_ = std::min(first_key_, key_of_(cell, n_));
    }
}

int ClassCheck::least_image_key_of(int cell) const {
    int least = key_of_(cell, n_);
    for (int s = 1; s < symmetries; ++s) least = std::min(least, key_of_(image_of(cell, n_, s), n_));
    return least;
}

int ClassCheck::class_size(const Position& board) {
    cells_.clear();
    const int words = words_for(std::max(n_, 1));
    for (int r = 0; r < n_; ++r) {
        const RowBits& bits = board.rows[static_cast<std::size_t>(r)];
        for (int w = 0; w < words; ++w)
            for (Word word = bits.word(w); word != 0; word &= word - 1)
                cells_.push_back(r * n_ + w * word_bits + std::countr_zero(word));
    }
    return class_size_of(cells_);
}

// An image whose least key comes after the placement's first comes after
// it, and most do: only those that start alike are compared whole.
int ClassCheck::class_size_of(const std::vector<int>& cells) {
    if (&cells != &cells_) cells_ = cells;
    keys_.clear();
    for (const int cell : cells_) keys_.push_back(key_of_(cell, n_));
    std::sort(keys_.begin(), keys_.end());
    int same = 1;  // the images equal to the placement, itself included
    for (int s = 1; s < symmetries; ++s) {
        image_keys_.clear();
        int least = -1;
        for (const int cell : cells_) {
            const int key = key_of_(image_of(cell, n_, s), n_);
            image_keys_.push_back(key);
            if (least < 0 || key < least) least = key;
        }
        if (!keys_.empty() && least > keys_.front()) continue;
        std::sort(image_keys_.begin(), image_keys_.end());
        const int order =
            std::lexicographical_compare(image_keys_.begin(), image_keys_.end(), keys_.begin(), keys_.end()) ? -1
            : image_keys_ == keys_                                                                           ? 0
                                                                                                             : 1;
        if (order < 0) return 0;
        if (order == 0) ++same;
    }
    return symmetries / same;
}

}  // namespace chess
