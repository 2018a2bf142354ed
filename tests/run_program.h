// Runs the built program as a user would: a dialogue on standard input, in a
// working directory of the test's own, with its outputs caught whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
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

/// A test's name for a dialogue's answers: "8 2 queen x\n" is 8_2_queen_x.
inline std::string answers_name(std::string_view answers) {
    std::string name;
    for (const char c : answers) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) name += c;
        if (!plain && !name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name.empty()) return "empty";
    // CTest shows the parameter itself in place of a name of digits alone.
    if (name.find_first_not_of("0123456789") == std::string::npos) return "just_" + name;
    return name;
}

/// The options of a run with `arguments` as its command line.
inline RunOptions with(std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    return options;
}

/// Runs the program in `directory` with `input` as its standard input.
Outcome run_program(const std::string& directory, const std::string& input, const RunOptions& options = {});

}  // namespace chess::testing
