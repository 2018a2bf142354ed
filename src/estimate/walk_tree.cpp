#include "estimate/walk_tree.h"

#include <algorithm>
#include <bit>

namespace chess {

WalkTree::WalkTree(const ProbedSearch& search, int side, int amount, const SideTables& tables,
                   const std::vector<int>& prefix)
    : search_(search),
      side_(side),
      amount_(amount),
      tables_(tables),
      board_(std::make_unique<Position>()),
      node_rows_(static_cast<std::size_t>(std::max(side, 0))) {
    board_->reset(side);
    for (const int cell : prefix) stand(cell);
    root_depth_ = standing_.size();
}

void WalkTree::back_to_root() {
    while (standing_.size() > root_depth_) step_back();
}

void WalkTree::step_back() {
    const int cell = standing_.back();
    standing_.pop_back();
    board_->remove(cell / side_, cell % side_);
    node_rows_[static_cast<std::size_t>(cell / side_)].clear(cell % side_);
}

void WalkTree::stand(int cell) {
    board_->place(cell / side_, cell % side_);
    node_rows_[static_cast<std::size_t>(cell / side_)].set(cell % side_);
    standing_.push_back(cell);
}

// The room of an empty board from a key on never rises with the key, so the
// last key that may still hold the figures after the next one is found by
// halving. A child's figure on key k leaves those figures to the keys after
// k, which hold no more than the keys from k on.
NextKeys WalkTree::next_keys() const {
    const int n = std::max(side_, 1);
    const int keys = search_.keys_of(side_);
    const int from = standing_.empty() ? 0 : search_.key_of(standing_.back(), side_) + 1;
    const int after_next = amount_ - depth() - 1;
    int low = from, high = keys;  // the first key that cannot hold them lies in [low, high]
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (search_.may_hold(tables_, side_, middle, after_next))
            low = middle + 1;
        else
            high = middle;
    }
    return {from, std::max(from, std::min(keys, (low + n - 1) / n * n))};
}

SearchCounts WalkTree::next_figures(KeyRange keys, Reporter& reporter) {
    Task task{side_, amount_, reporter, *board_, &tables_};
    task.keys = keys;
    // Cut one figure deeper; the last figure's search goes uncut, and
    // reports the complete placements.
    if (const int next = depth() + 1; next < amount_) task.cut_depth = next;
    return search_.place(task);
}

// Rows are looked at outward from the hint, the row after it first.
WalkTree::Square WalkTree::new_figure(const Position& board, int hint_row) const {
    const int words = words_for(side_);
    const auto column_added = [&](int row) {
        const RowBits& now = board.rows[static_cast<std::size_t>(row)];
        const RowBits& before = node_rows_[static_cast<std::size_t>(row)];
        for (int w = 0; w < words; ++w)
            if (const Word added = now.word(w) & ~before.word(w); added != 0)
                return w * word_bits + std::countr_zero(added);
        return -1;
    };
    const int hint = std::clamp(hint_row, 0, std::max(side_ - 1, 0));
    for (int distance = 0; distance < side_; ++distance) {
        if (const int row = hint + distance; row < side_)
            if (const int column = column_added(row); column >= 0) return {row, column};
        if (const int row = hint - distance - 1; row >= 0)
            if (const int column = column_added(row); column >= 0) return {row, column};
    }
    return {};
}

}  // namespace chess
