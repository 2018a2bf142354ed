#include "board/position.h"

#include <algorithm>
#include <bit>

namespace chess {

// Only rows that may hold a figure are cleared: a board of side 8 costs
// eight rows, not a thousand.
void Position::reset(int n) {
    const int used = std::clamp(std::max(n, side_), 0, largest_side);
    for (int r = 0; r < used; ++r) rows[static_cast<std::size_t>(r)].clear_all();
    side_ = std::clamp(n, 0, largest_side);
    block.reset(n);
}

std::vector<int> cells_standing(const Position& board, int n) {
    std::vector<int> cells;
    for (int r = 0; r < n; ++r) {
        const RowBits& row = board.rows[static_cast<std::size_t>(r)];
        if (row.none()) continue;
        for (int w = 0; w < words_for(n); ++w)
            for (Word bits = row.word(w); bits != 0; bits &= bits - 1)
                cells.push_back(r * n + w * word_bits + std::countr_zero(bits));
    }
    return cells;
}

std::vector<int> cells_standing_before(const Position& board, int n, int cell) {
    std::vector<int> cells = cells_standing(board, n);
    cells.erase(std::lower_bound(cells.begin(), cells.end(), cell), cells.end());
    return cells;
}

}  // namespace chess
