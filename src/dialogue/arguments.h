// The command line. The program is a dialogue on standard input; --count
// has it count the placements of action 2 instead of listing them, --part
// count a part of them, --jobs set how many threads search, and --help and
// --version answer and end the run at once. --sum adds the parts' counts up
// in place of the dialogue.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogue/placing.h"

namespace chess {

/// What the command line asks for.
struct Arguments {
    /// The exit status to end with when the command line was answered here:
    /// 0 after --help or --version (or exit_console_failed when standard
    /// output could not take the answer), exit_bad_argument after any other
    /// command line, told on standard error. Nothing when the dialogue is to
    /// run.
    std::optional<int> answered;
    /// What the dialogue's action 2 is to do with the placements.
    PlacingOptions placing;
    /// With --sum, in place of the dialogue: the outputs of the parts of a
    /// count to add up (none: standard input).
    std::optional<std::vector<std::string>> sum;
};

/// Answers the command line before anything else happens, the results file
/// included.
Arguments answer_arguments(int argc, char** argv);

/// The processors this process may run on: the threads that search when
/// --jobs does not say.
int processors_available();

}  // namespace chess
