/*
 * Empties both forms of the shared board together, sized by SIZE, which must be set first.
 */
#include "board/store.h"

namespace chess {

void null_board() {
    const auto n = static_cast<std::size_t>(SIZE);
    chess_board.assign(n, std::vector<std::int32_t>(n, 0));
    position.reset(SIZE);
}

}  // namespace chess
