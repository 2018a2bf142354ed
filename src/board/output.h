// Where results and dialogue text go: the console (standard output) and the
// results file. Both are buffered and written out in whole pieces; a failure
// on either is told once on standard error and remembered for the exit status.
#pragma once

#include <string>
#include <string_view>

namespace chess {

/// Gives each closed standard descriptor /dev/null, so that the results
/// file can never take its number; a closed standard output is a console
/// that cannot be written, and is told.
void take_standard_descriptors();

/// Starts the console on standard output; a terminal gets each result at once.
void attach_console();

/// Adds dialogue text to the console.
void say(std::string_view text);

/// Writes out what the console holds, so a prompt shows before a read; then
/// stops the program if a signal asked it to.
void flush_console();

/// Opens the results file, locks it against other runs, empties it, and
/// keeps it open until close_results_file(). If it cannot (or another run holds
/// the lock), the file is left alone for the rest of the run and the failure
/// is told. A FIFO is waited on until it has a reader.
void empty_results_file();

/// After the results of a search: writes out what is buffered and closes
/// the file, which ends the lock.
void close_results_file();

/// Writes the result block for the current board, with `text` in every
/// occupied cell, to the console (board) and to the results file (save),
/// numbered by `result` and `result_` in turn.
void board(std::string text);
void save(std::string text);

/// What board(" + ") then save(" + ") write, from the block the searches
/// keep for the figures standing, copied once for both outputs.
void report_to_outputs();

/// Called for every complete placement a search finds: the outputs, unless
/// a test collects the placements itself.
inline void (*report_placement)() = report_to_outputs;

/// Write out what the results file and the console hold, telling a failure,
/// without looking for a stop: what flush_console() does first, and the
/// stop's own write-out (board/stop.h).
void write_out_results();
void write_out_console();

/// What the results file holds now: "figure holds results 1 to k".
std::string results_held();

/// Writes one line to standard error, prefixed with the program's name.
void tell_error(std::string_view message);

/// Which outputs have failed so far, each told once on standard error.
struct OutputFailures {
    bool console, results;
};
OutputFailures output_failures();

/// Puts the outputs back as they are when the program starts, for a harness
/// that holds many runs in one process: the console on `console_fd` (flushed
/// in large pieces), the results file at `results_path` (closed if a run
/// left it open, not emptied yet) and failures told on `error_fd`.
void reset_outputs(int console_fd, std::string results_path, int error_fd);

}  // namespace chess
