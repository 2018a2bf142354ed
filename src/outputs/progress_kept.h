// The progress line kept on standard error while a search runs, where
// that is a terminal: what the search says of itself, drawn a few times a
// second in the window's width (outputs/progress.h makes the text).
#pragma once

#include <atomic>
#include <cstdint>

#include "outputs/progress.h"

namespace chess {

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

/// Redraws the progress line of a listing, if it is kept and due: `results`
/// written so far. block_progress() does so only once a buffer of either
/// output has gone out since the last time, for a caller that writes each
/// block.
void listing_progress(std::uint64_t results);

void block_progress(std::uint64_t results);

}  // namespace chess
