#include "board/store.h"

#include "board/state.h"

namespace chess {

void null_board() {
    const auto n = static_cast<std::size_t>(SIZE);
    chess_board.assign(n, std::vector<std::int32_t>(n, 0));
    occupancy.reset(SIZE);
}

void place(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 1;
    occupancy.add(row, column);
}

void remove(int row, int column) {
    chess_board[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = 0;
    occupancy.take(row, column);
}

}  // namespace chess
