#include "outputs/error_report.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "outputs/console.h"
#include "outputs/progress.h"
#include "outputs/shared.h"
#include "signals/stop.h"

namespace chess {

namespace {

// Writes a line to standard error, and a newline after it; at a terminal
// of known width its words are wrapped to the width, leaving the last column
// free. It takes no memory.
void write_fitted(std::string_view line) {
    const std::size_t columns = ::isatty(outputs.error_output) == 1 ? error_columns() : 0;
    wrap_into(line, columns > 1 ? columns - 1 : columns, [](std::string_view piece) { write_error_output(piece); });
}

}  // namespace

// A short line is put together on the stack, so that it can still be told
// when memory has run out. On a terminal that shows a prompt, the line
// starts on a line of its own, past whatever the terminal echoed (a ^C);
// on one that shows none, over the ^C.
void tell_error(std::string_view message) {
    const std::lock_guard lock(outputs.terminal);
    const std::string_view cleared = outputs.progress.clear();
    write_error_output(cleared);
    if (outputs.console_mid_line && ::isatty(outputs.error_output) == 1 && ::isatty(outputs.console_fd) == 1)
        write_error_output("\n");
    else if (cleared.empty() && stop_asked() && ::isatty(outputs.error_output) == 1)
        write_error_output("\r");  // over the ^C that the terminal echoed, which no line's blanks covered
    outputs.console_mid_line = false;
    constexpr std::string_view name = "chess-figures: ";
    char short_line[512];
    std::string long_line;
    std::string_view rest;
    if (name.size() + message.size() < sizeof short_line) {
        std::memcpy(short_line, name.data(), name.size());
        // The message outlives the call, whatever temporary it views.
        // cppcheck-suppress danglingTemporaryLifetime
        std::memcpy(short_line + name.size(), message.data(), message.size());
        rest = {short_line, name.size() + message.size()};
    } else {
        long_line.append(name).append(message);
        rest = long_line;
    }
    write_fitted(rest);
}

// After the console's text, which it follows.
void tell_at_terminal(std::string_view message) {
    if (::isatty(outputs.error_output) != 1) return;
    write_out_console();
    tell_error(message);
}

void tell_plain(std::string_view text) {
    const std::lock_guard lock(outputs.terminal);
    write_error_output(outputs.progress.clear());
    write_error_output(text);
}

// Tells the first failure of the results file only: what could not be done,
// why, and what that means for the results.
void results_failed(int error, std::string_view what, std::string_view why, std::string_view consequence) {
    if (outputs.results_error != 0) return;
    outputs.results_error = error;
    tell_error(std::string(what) + " the results file '" + outputs.results_path + "': " + std::string(why) + "; " +
               std::string(consequence));
}

void results_failed(int error, std::string_view what, std::string_view consequence) {
    results_failed(error, what, reason(error), consequence);
}

void console_failed(int error) {
    outputs.console_failure_told = true;
    tell_error("cannot write to standard output: " + reason(error));
}

}  // namespace chess
