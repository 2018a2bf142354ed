// The program-wide variables, in one place, with the board in the form the
// program reads. null_board() builds the board, place() and remove()
// (board/store.h) change it, keeping `chess_board` and `position` in step,
// and reset_program_variables() takes it away; the attack tests and the
// result output read both. The searches work on boards of their own, handed
// to them with their task (search/task.h). The outputs and the stop signals
// keep their own state (outputs/output.cpp, signals/stop.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

namespace chess {

inline std::int32_t SIZE = 0;                               // side of the board
inline std::vector<std::vector<std::int32_t>> chess_board;  // [row][column]: 0 empty, 1 a figure
inline std::int32_t quantity = 0;                           // figures in every reported placement
inline std::int32_t choise = 0;                             // the action chosen from the menu
inline std::string type;                                    // the figure word as typed
inline std::uint64_t result = 0;                            // blocks numbered on the console
inline std::uint64_t result_ = 0;                           // blocks numbered for the results file

inline Position position;  // the figures on chess_board, as bit rows and as result text

/// Every variable above back to its value at start, with no board.
void reset_program_variables();

}  // namespace chess
