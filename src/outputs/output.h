// Where results and dialogue text go: the console (standard output) and the
// results file. Both are buffered and written out in whole pieces; a failure
// on either is told once on standard error and remembered for the exit status.
// Each piece has its own header, all included here; this one holds the end
// of a run and the targets of a listing.
#pragma once

#include <string>

#include "outputs/channel.h"
#include "outputs/console.h"
#include "outputs/error_report.h"
#include "outputs/progress.h"
#include "outputs/progress_kept.h"
#include "outputs/results_file.h"

namespace chess {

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

/// Puts the outputs back as they are when the program starts, for a harness
/// that holds many runs in one process: the console on `console_fd` (flushed
/// in large pieces), the results file at `results_path` (closed if a run
/// left it open, not emptied yet) and failures told on `error_fd`.
void reset_outputs(int console_fd, std::string results_path, int error_fd);

}  // namespace chess
