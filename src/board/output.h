// Where results and dialogue text go: the console (standard output) and the
// results file. Both are buffered and written out in whole pieces; a failure
// on either is told once on standard error and remembered for the exit status.
#pragma once

#include <string>
#include <string_view>

namespace chess {

/// Exit statuses beyond 0, in rising order of weight.
inline constexpr int exit_input_ended = 1;
inline constexpr int exit_results_not_saved = 2;
inline constexpr int exit_console_failed = 3;
inline constexpr int exit_unknown_answer = 4;  // a figure word or an action that names none
inline constexpr int exit_bad_argument = 64;   // EX_USAGE: an argument the program does not take

/// Starts the console on standard output; a terminal gets each result at once.
void attach_console();

/// Adds dialogue text to the console.
void say(std::string_view text);

/// Writes out what the console holds, so a prompt shows before a read.
void flush_console();

/// Empties (or creates) the results file. If it cannot, the file is left
/// alone for the rest of the run and the failure is told.
void empty_results_file();

/// Opens the results file for the results of a search; closes it again.
void open_results_file();
void close_results_file();

/// Writes the result block for the current board, with `text` in every
/// occupied cell, to the console (board) and to the results file (save).
void board(std::string text);
void save(std::string text);

/// board(" + ") then save(" + "): what every search does with a placement.
void report_to_outputs();

/// If a signal asked the program to stop: writes out what is buffered, in
/// whole blocks, and ends the program as that signal would. Otherwise returns.
void stop_if_interrupted();

/// Writes one line to standard error, prefixed with the program's name.
void tell_error(std::string_view message);

/// 0, or the weightiest failure of the outputs so far.
int output_status();

}  // namespace chess
