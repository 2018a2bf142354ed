/*
 * Zeroes or empties the shared variables, so the next block is numbered 1.
 */
#include "board/state.h"

namespace chess {

void reset_program_variables() {
    SIZE = 0;
    chess_board.clear();
    quantity = 0;
    choise = 0;
    type.clear();
    result = 0;
    result_ = 0;
    position.reset(0);
}

}  // namespace chess
