#include "search/classes.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace chess {

namespace {

// Boards up to this many cells keep each cell's least image key in a table,
// built once per search: a few hundred kilobytes at most.
constexpr int most_table_cells = 1 << 16;

}  // namespace

ClassCheck::ClassCheck(int side, KeyOf key_of, const Position& board) : n_(side), key_of_(key_of) {
    if (n_ <= 0) return;
    if (n_ * n_ <= most_table_cells) {
        const auto cells = static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_);
        image_keys_of_.resize(symmetries * cells);
        image_cells_.resize(symmetries * cells);
        // The identity's keys first: every image's key is the key of a cell.
        for (std::size_t cell = 0; cell < cells; ++cell) image_keys_of_[cell] = key_of_(static_cast<int>(cell), n_);
        least_.assign(image_keys_of_.begin(), image_keys_of_.begin() + static_cast<std::ptrdiff_t>(cells));
        for (int s = 0; s < symmetries; ++s) {
            const std::size_t at = static_cast<std::size_t>(s) * cells;
            for (int r = 0, cell = 0; r < n_; ++r)
                for (int c = 0; c < n_; ++c, ++cell) {
                    const auto i = static_cast<std::size_t>(cell);
                    const int image = image_at(r, c, n_, s);
                    const int key = image_keys_of_[static_cast<std::size_t>(image)];
                    image_cells_[at + i] = image;
                    image_keys_of_[at + i] = key;
                    least_[i] = std::min(least_[i], key);
                }
        }
    }
    if (n_ <= word_bits) {
        after_first_.rows.assign(static_cast<std::size_t>(n_), low_bits(n_));
        after_first_.edges = {low_bits(n_), low_bits(n_), low_bits(n_)};
        after_second_ = after_first_;
    }
    // Figures standing at the start come first in the search's order.
    std::vector<int> standing = cells_standing(board, n_);
    std::sort(standing.begin(), standing.end(), [this](int a, int b) { return image_key(a, 0) < image_key(b, 0); });
    if (!standing.empty()) first_is(standing[0]);
    if (standing.size() >= 2 && keeping_first_ != 0) second_is(standing[1]);
}

template <class Takes>
void ClassCheck::fill(Admitted& admitted, Takes takes) const {
    Edges& edges = admitted.edges;
    edges.first_column = edges.last_column_upward = 0;
    for (int r = 0; r < n_; ++r) {
        Word row = 0;
        for (int c = 0; c < n_; ++c)
            if (takes(r * n_ + c)) row |= Word{1} << c;
        admitted.rows[static_cast<std::size_t>(r)] = row;
        edges.first_column |= (row & 1) << r;
        edges.last_column_upward |= (row >> (n_ - 1) & 1) << (n_ - 1 - r);
    }
    edges.last_row = admitted.rows.back();
}

void ClassCheck::first_is(int cell) {
    if (cell == first_cell_) return;
    first_cell_ = cell;
    first_key_ = image_key(cell, 0);
    second_key_ = -1;
    keeping_first_ = 0;
    for (int s = 1; s < symmetries; ++s)
        if (image_of(cell, n_, s) == cell) keeping_first_ |= 1U << s;
    if (after_first_.rows.empty()) return;
    for (int s = 0; s < symmetries; ++s) {
        const int from = image_of(cell, n_, inverse_of(s));
        first_cells_[static_cast<std::size_t>(s)] = {static_cast<std::size_t>(from / n_), Word{1} << (from % n_)};
    }
    fill(after_first_, [this](int c) { return least_image_key(c) >= first_key_; });
    std::copy(after_first_.rows.begin(), after_first_.rows.end(), after_second_.rows.begin());
    after_second_.edges = after_first_.edges;
}

bool ClassCheck::second_is(int cell) {
    const int key = image_key(cell, 0);
    if (least_kept_image_key(cell) < key) return false;
    if (key == second_key_ && !after_second_.rows.empty()) return true;
    second_key_ = key;
    if (!after_second_.rows.empty())
        fill(after_second_,
             [this](int c) { return least_image_key(c) >= first_key_ && least_kept_image_key(c) >= second_key_; });
    return true;
}

int ClassCheck::least_image_key_of(int cell) const {
    int least = image_key(cell, 0);
    for (int s = 1; s < symmetries; ++s) least = std::min(least, image_key(cell, s));
    return least;
}

// Most complete placements on a board of one word a row stand where the
// first figure of the search admits (every search asks before it places),
// and no image holds that first figure's cell: their class has eight
// members, and this is their first. A look at the rows, and at the cells
// that the symmetries map there, tells them from the others.
int ClassCheck::class_size(const Position& board) {
    const auto holds = [&board](const Cell& cell) { return (board.rows[cell.row].word(0) & cell.bit) != 0; };
    if (!after_first_.rows.empty() && first_cell_ >= 0 && holds(first_cells_[0])) {
        Word outside = 0;
        for (std::size_t r = 0; r < after_first_.rows.size(); ++r)
            outside |= board.rows[r].word(0) & ~after_first_.rows[r];
        bool starts_alike = false;
        for (int s = 1; s < symmetries; ++s) starts_alike |= holds(first_cells_[static_cast<std::size_t>(s)]);
        if (outside == 0 && !starts_alike) return symmetries;
    }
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

// Of two placements of as many figures, the one holding the least key of
// the figures that stand in one of them only comes first (their keys agree
// up to it). An image with a figure before the placement's first comes
// first: some figure's least image key is below that first key. Else only
// the images that hold the first figure's cell can come first, each by the
// one symmetry that maps a figure of the placement there; most images hold
// none. Those are compared by the figures each lacks of the other: the
// placement's figure on c is missing from the image where the inverse
// image of c is empty.
int ClassCheck::class_size_of(const std::vector<int>& cells) {
    if (cells.empty()) return 1;
    int first_cell = cells[0];
    for (const int cell : cells)
        if (image_key(cell, 0) < image_key(first_cell, 0)) first_cell = cell;
    const int first = image_key(first_cell, 0);
    for (const int cell : cells)
        if (least_image_key(cell) < first) return 0;
    mark(cells, 1);
    int same = 1;  // the images equal to the placement, itself included
    bool later = false;
    for (int s = 1; s < symmetries && !later; ++s) {
        if (!held(image_cell(first_cell, inverse_of(s)))) continue;
        const int order = compare_with_image(cells, s);
        later = order < 0;
        if (order == 0) ++same;
    }
    mark(cells, 0);
    return later ? 0 : symmetries / same;
}

void ClassCheck::mark(const std::vector<int>& cells, std::uint8_t value) {
    if (holds_.empty()) holds_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), 0);
    for (const int cell : cells) holds_[static_cast<std::size_t>(cell)] = value;
}

int ClassCheck::compare_with_image(const std::vector<int>& cells, int s) const {
    constexpr int none = std::numeric_limits<int>::max();
    int only_placement = none, only_image = none;  // the least key standing in one of them alone
    for (const int cell : cells) {
        if (!held(image_cell(cell, inverse_of(s)))) only_placement = std::min(only_placement, image_key(cell, 0));
        if (!held(image_cell(cell, s))) only_image = std::min(only_image, image_key(cell, s));
    }
    return only_image < only_placement ? -1 : only_image == only_placement ? 0 : 1;
}

}  // namespace chess
