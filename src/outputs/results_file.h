// The results file, "figure": emptied and locked at the start of a
// listing, written in whole blocks, cut back to the last whole one where a
// write fails part way, and left alone by a count.
#pragma once

#include <string>
#include <string_view>

namespace chess {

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

/// Writes out what the results file holds, telling a failure, without
/// looking for a stop: the stop's own write-out.
void write_out_results();

/// One block, already numbered, to the results file alone.
void write_file_block(std::string_view block);

/// What the run has of its results now: "figure holds results 1 to k", or
/// for a count "counted N placements so far".
std::string results_so_far();

/// Which outputs have failed so far, each told once on standard error.
struct OutputFailures {
    bool console, results;
};

OutputFailures output_failures();

}  // namespace chess
