// The program's whole state, in one place. Every part of the program reads
// and writes these directly; the board itself changes only through place()
// and remove() (board/store.h), which keep `chess_board` and `position`
// in step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/channel.h"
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

/// Called for every complete placement; board() then save() unless a test
/// collects the placements itself.
inline void (*report_placement)() = nullptr;

inline Channel console;       // standard output
inline Channel results_file;  // "figure", open while a search runs
inline std::string results_path = "figure";
inline int results_error = 0;       // errno of the first failure on the results file
inline bool results_stale = false;  // the file could not be emptied at the start
inline bool console_failure_told = false;
inline int error_output = 2;  // where failures are told: standard error

}  // namespace chess
