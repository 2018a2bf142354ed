// The result output of the board: each complete placement as a block, on
// the console and in the results file.
#pragma once

#include <string>

#include "board/reporter.h"

namespace chess {

/// Writes the result block for the current board, with `text` in every
/// occupied cell, to the console (board) or to the results file (save),
/// numbered by `result` or `result_`.
void board(std::string text);
void save(std::string text);

/// What board(" + ") then save(" + ") write, from the block kept for the
/// figures standing, copied once for both outputs. Asks the search to end
/// once a stop signal has come or the console's reader has gone.
class OutputsReporter final : public Reporter {
public:
    bool report(Position& board) override;
};

/// The reporter of every search the dialogue starts.
inline OutputsReporter results_to_outputs;

}  // namespace chess
