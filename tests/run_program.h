// Runs the built program as a user would: a dialogue on standard input, in a
// working directory of the test's own, with its outputs caught whole.
#pragma once

#include <string>
#include <vector>

#include "files.h"

namespace chess::testing {

struct Outcome {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it, 0 when it exited
};

struct RunOptions {
    std::string stdout_path;     // where standard output goes; empty: caught in Outcome::out
    bool unprivileged = false;   // as user "nobody" when the tests run as root
    bool stdout_closed = false;  // started with no standard output at all

    /// The command line after the program's name; none by default.
    std::vector<std::string> arguments;
};

/// Runs the program in `directory` with `input` as its standard input.
Outcome run_program(const std::string& directory, const std::string& input, const RunOptions& options = {});

}  // namespace chess::testing
