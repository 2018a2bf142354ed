// The command line. The program is a dialogue on standard input and takes no
// argument but --help and --version, which answer and end the run at once.
#pragma once

#include <optional>

namespace chess {

/// Answers the command line before anything else happens, the results file
/// included. Nothing when there is no argument and the dialogue is to run;
/// otherwise the exit status to end with: 0 after --help or --version (or
/// exit_console_failed when standard output could not take the answer),
/// exit_bad_argument after any other command line, told on standard error.
std::optional<int> answer_arguments(int argc, const char* const* argv);

}  // namespace chess
