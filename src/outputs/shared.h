// The output module's own state and the helpers its pieces share (the
// console, the results file, the error reports, the progress line and the
// end of a run); no other part of the program includes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <unistd.h>

#include "outputs/channel.h"
#include "outputs/progress.h"

namespace chess {

// The output module's whole state: where the two outputs go and what has
// gone wrong with them. One object, put back as at start by reset().
struct Outputs {
    Channel console;  // standard output, or a harness's file
    int console_fd = STDOUT_FILENO;
    Channel results_file;  // "figure", open from its emptying to the end of the results
    std::string results_path = "figure";
    int results_error = 0;              // errno of the first failure on the results file
    bool results_stale = false;         // the file could not be emptied at the start
    bool results_missing = false;       // nor even created
    bool results_on_console = false;    // standard output is the results file itself
    bool console_failure_told = false;  // a console failure is told once
    bool console_gone = false;          // its reader has gone: the run is to end
    bool console_mid_line = false;      // the console's last text was a prompt, not a whole line
    int error_output = STDERR_FILENO;   // where failures are told
    bool counting = false;              // placements are counted, and the results file left alone
    std::uint64_t counted = 0;          // placements counted so far
    ProgressLine progress;              // on standard error while a search runs, where it is kept
    std::uint64_t bytes_seen = 0;       // both outputs' bytes when the progress line last looked
    std::uint64_t prompt_bytes = 0;     // the console's bytes before the results: the dialogue's
    // Standard error and a console that is the same terminal: whoever
    // writes to it holds this, and the console's writes take the progress
    // line off first.
    std::mutex terminal;
    bool shares_terminal = false;
    std::atomic<ProgressLine::Clock::rep> console_written_at{0};  // the console's last write, for the line
    // What the line last showed, or is to show while the search says
    // nothing: moved on by moving_on() between pieces of other work.
    struct Latest {
        Progress done;
        bool ticked = false;                                // done is the search's: it has shown how far it got
        const char* doing = nullptr;                        // what the run does before its first step
        const std::atomic<std::uint64_t>* steps = nullptr;  // a table's steps done, counted elsewhere
        std::uint64_t steps_in_all = 0;
    };
    std::mutex latest_mutex;
    Latest latest;
    std::atomic<std::thread::id> drawing_thread{};  // the thread that started the line

    void reset(int console_to, std::string path, int error_fd) {
        if (results_file.attached()) ::close(results_file.detach());
        console_fd = console_to;
        console.attach(console_fd, false);
        shares_terminal = false;
        results_path = std::move(path);
        results_error = 0;
        results_stale = false;
        results_missing = false;
        results_on_console = false;
        console_failure_told = false;
        console_gone = false;
        console_mid_line = false;
        error_output = error_fd;
        counting = false;
        counted = 0;
        progress.stop();
        bytes_seen = 0;
        prompt_bytes = 0;
        const std::lock_guard lock(latest_mutex);
        latest = {};
    }
};

/// The one object of the module's state.
extern Outputs outputs;

/// What errno `error` means, in words.
std::string reason(int error);

/// Writes `bytes` to standard error, giving up as a stop allows.
void write_error_output(std::string_view bytes);

/// The columns of the terminal that standard error is; 0 where not known.
std::size_t error_columns();

/// Tells the first failure of the results file only: what could not be
/// done, why (by default errno's words), and what that means for the results.
void results_failed(int error, std::string_view what, std::string_view why, std::string_view consequence);
void results_failed(int error, std::string_view what, std::string_view consequence);

/// Tells that the console cannot be written, once.
void console_failed(int error);

/// Looks at the console's and the results file's channels after a write,
/// telling a failure once (a reader gone from the console is a quiet end).
void check_console();
void check_results_file();

/// Takes the progress line off the terminal.
void erase_progress();

}  // namespace chess
