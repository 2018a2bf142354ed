// Runs the built program as a user would: a dialogue on standard input, in a
// working directory of the test's own, with its outputs caught whole.
#pragma once

#include <string>

namespace chess::testing {

struct Run {
    std::string out;   // standard output
    std::string err;   // standard error
    int status = -1;   // exit status, or -1 when a signal ended it
    int signal = 0;    // the signal that ended it, 0 when it exited
};

/// A new empty directory under the system's temporary directory.
std::string make_temporary_directory();

/// Runs the program in `directory` with `input` as its standard input.
Run run_program(const std::string& directory, const std::string& input);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

}  // namespace chess::testing
