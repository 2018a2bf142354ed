// Where results and dialogue text go: the console (standard output) and the
// results file. Both are buffered and written out in whole pieces; a failure
// on either is told once on standard error and remembered for the exit status.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "outputs/channel.h"
#include "outputs/progress.h"

namespace chess {

/// Gives each closed standard descriptor /dev/null, so that the results
/// file can never take its number; a closed standard output is a console
/// that cannot be written, and is told.
void take_standard_descriptors();

/// Starts the console on standard output (or where reset_outputs() put it);
/// a terminal gets each result at once.
void attach_console();

/// Adds dialogue text to the console.
void say(std::string_view text);

/// Writes out what the console holds, so a prompt shows before a read; then
/// ends the run if it is to end (end_if_asked()).
void flush_console();

/// Opens the results file, locks it against other runs, empties it, and
/// keeps it open until close_results_file(). If it cannot (or another run holds
/// the lock), the file is left alone for the rest of the run and the failure
/// is told. A FIFO is waited on until it has a reader.
void empty_results_file();

/// After the results of a search: writes out what is buffered and closes
/// the file, which ends the lock.
void close_results_file();

/// In place of empty_results_file(), for a run that counts its placements
/// instead of writing them: the results file is left alone, and what a
/// stop or a failure tells of the results (results_so_far()) is the count.
void count_placements_instead();

/// How many placements the count has reached; the progress line may be
/// redrawn with it.
void counted_so_far(std::uint64_t placements);
/// The same for a count by a table: its steps done of all. From the thread
/// that waits for the table's threads.
void table_steps_so_far(std::uint64_t steps, std::uint64_t in_all);

/// Moves the line on, where it is due, from what the run last said of
/// itself (Doing, table_steps_from(), the search's last progress): called
/// between pieces of work that say nothing else, as the cells of a table.
/// Only on the thread that started the line; elsewhere it does nothing.
void moving_on();

/// A table's steps done, counted at `steps` by whoever counts them, of
/// `in_all`: the line shows them a few times a second from now on, until
/// called with nullptr. From the thread that counts the table.
void table_steps_from(const std::atomic<std::uint64_t>* steps, std::uint64_t in_all);

/// What the run is doing while it lives, before the search's first step,
/// for the progress line, which shows it from the run's first second on:
/// "chess-figures: setting up the board, 3 s". A nested one shows while it
/// lives, the outer one again after it. `what` outlives it.
class Doing {
public:
    explicit Doing(const char* what);
    ~Doing();
    Doing(const Doing&) = delete;
    Doing& operator=(const Doing&) = delete;

private:
    const char* before_;
};

/// Keeps the progress line on standard error from start_progress() to
/// end_progress(), which clears it, if standard error is a terminal; where
/// the console is that terminal too, the line shows only while no block has
/// come for a second, and is taken off before the next one. The searches
/// look at the clock every few thousand levels entered, whether they find
/// results or not; work that says nothing else calls moving_on() now and
/// then.
void start_progress();
void end_progress();
/// Whether the line is kept: standard error is a terminal, between the two.
bool progress_kept();

/// What the whole run comes to, from any thread, once known: the line shows
/// the share done and the time left from then on, and on its terminal a
/// line warns of a run too large once (outputs/progress.h), with the space
/// free where the results file is.
void set_outlook(Outlook outlook);
/// An outlook is on its way: the line's first showing waits a little for it
/// (ProgressLine::expect_outlook()).
void outlook_coming();

/// Where the blocks of a listing are to go, after what the console and the
/// results file hold already: each output's channel, or nullptr where it
/// takes nothing (it has failed, is not this run's, or is the console
/// itself), and whether the console is a terminal, which gets each block
/// at once.
struct ListingTargets {
    Channel* results_file;
    Channel* console;
    bool console_is_terminal;
};
ListingTargets listing_targets();
/// After a listing written to those channels from other threads: tells each
/// failure once, as any write of the outputs does.
void listing_written();

/// Redraws the progress line of a listing, if it is kept and due: `results`
/// written so far. block_progress() does so only once a buffer of either
/// output has gone out since the last time, for a caller that writes each
/// block.
void listing_progress(std::uint64_t results);
void block_progress(std::uint64_t results);

/// One block, already numbered, to the console alone or to the results file
/// alone.
void write_console_block(std::string_view block);
void write_file_block(std::string_view block);

/// True once the console's reader has gone (a pipe into head): the run is
/// to end, as a normal end.
bool console_gone();

/// The exit status of a run whose results file failed (dialogue/status.h).
inline constexpr int results_failure_status = 2;

/// Ends the run if it is to end: after a stop signal, as stop_now() does;
/// once the console's reader has gone, quietly, with the results file
/// written out, as SIGPIPE would; but where the results file has failed,
/// with its status. Otherwise returns at once.
void end_if_asked();

/// Writes out both outputs, says what the results file holds (or what the
/// count reached) and ends the program as the stop signal would.
[[noreturn]] void stop_now();

/// Write out what the results file and the console hold, telling a failure,
/// without looking for a stop: what flush_console() does first, and the
/// stop's own write-out.
void write_out_results();
void write_out_console();

/// What the run has of its results now: "figure holds results 1 to k", or
/// for a count "counted N placements so far".
std::string results_so_far();

/// Writes one line to standard error, prefixed with the program's name,
/// taking the progress line off first; at a terminal of known width its
/// words are wrapped to the window.
void tell_error(std::string_view message);
/// The same where standard error is a terminal, else nothing: a word for
/// a person, where a script has what it needs on the console.
void tell_at_terminal(std::string_view message);
/// Writes `text` to standard error as it is, the progress line taken off
/// first.
void tell_plain(std::string_view text);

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
