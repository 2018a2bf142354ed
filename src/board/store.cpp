#include "board/store.h"

#include "board/state.h"
#include "board/stop.h"

namespace chess {

void null_board() {
    const auto n = static_cast<std::size_t>(SIZE);
    chess_board.assign(n, std::vector<std::int32_t>(n, 0));
    position.reset(SIZE);
}

void reset_program_state() {
    SIZE = 0;
    chess_board.clear();
    position.reset(0);
    quantity = 0;
    choise = 0;
    type.clear();
    result = 0;
    result_ = 0;
    results_error = 0;
    results_stale = false;
    console_failure_told = false;
    stop_state.reset();
}

}  // namespace chess
