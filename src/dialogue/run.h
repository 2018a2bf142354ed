// One whole run of the program after its command line, as main holds it and
// as a harness holds many in one process.
#pragma once

#include <functional>
#include <string>

#include "dialogue/placing.h"

namespace chess {

/// Puts everything back as it is when the program starts: the program-wide
/// variables and the board, the stop signals noted, and the outputs, with
/// the console on `console_fd`, the results file at `results_path` and
/// failures told on `error_fd` (see reset_outputs()).
void reset_run(int console_fd, std::string results_path, int error_fd);

/// One run: the results file emptied (left alone for a run that counts its
/// placements), the console started, `body` (which returns the run's
/// status), then the results file closed and the console written out.
/// Returns the exit status: the body's, or that of a failure of the outputs
/// where it weighs more.
int hold_run(const std::function<int()>& body, Placements placements = Placements::list);

}  // namespace chess
