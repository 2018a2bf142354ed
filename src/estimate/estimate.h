// How large a walk is before it is walked: the results it will report and
// the search levels it will enter, estimated by random probes down its tree
// (estimate/walk_tree.h). With a measured time per level, the levels give
// the time the walk takes; depth by depth, how far it has got.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "estimate/magnitude.h"
#include "estimate/walk_tree.h"
#include "search/task.h"

namespace chess {

/// How long an estimate probes.
struct ProbeLimits {
    /// The probes' seed: the same seed gives the same probes and the same
    /// estimate, wherever `time` does not cut them short. None: a seed of
    /// its own.
    std::optional<std::uint64_t> seed;
    /// Probing ends once the probing thread has had this much processor
    /// time: on a loaded machine later, with as many probes; 0: no bound by
    /// time.
    std::chrono::nanoseconds time = std::chrono::milliseconds{100};
    /// Probing ends after `most_probes`, or once both estimates are steady:
    /// looked at after least_probes / 2 probes and at every doubling of them
    /// from there, steady from `least_probes` on when each has moved less
    /// than `steady_ratio` since the last look and its standard error is
    /// below `steady_error` of it.
    std::uint64_t least_probes = 16;
    std::uint64_t most_probes = std::uint64_t{1} << 20;
    double steady_ratio = 1.25;
    double steady_error = 0.15;
    /// Where a node's next figure may take more keys than this, its search
    /// covers a window of about this many of them at most, picked at random
    /// (estimate/window.h); 0 or less: every key.
    int window_keys = 1024;
    /// The most nodes a probe keeps at each depth, each for a share of the
    /// keys. Where `time` bounds the probing, its first two probes keep one,
    /// and the others as many as let least_probes of them fit in the time
    /// left.
    int strata = 256;
    /// nullptr, or set once the estimate is no longer wanted: probing ends
    /// then, as at a stop signal.
    const std::atomic<bool>* given_up = nullptr;
    /// Where no probe reached a complete placement, which says nothing of
    /// the total, probing goes on up to `rounds` times in all, each round
    /// with twice the time and the probes of the one before and the next
    /// seed, every round's probes counted.
    int rounds = 1;
};

/// What the probes say of a walk whose root holds `depth` figures, out of
/// `amount`.
struct WalkEstimate {
    int depth = 0;
    Magnitude results;  // complete placements the walk reports
    Magnitude levels;   // search levels it enters
    /// [i]: the walk's placements of depth + i figures, the nodes at that
    /// depth (for the full amount, its results), i = 0 .. amount - depth;
    /// and the levels it enters at them, i < amount - depth.
    std::vector<Magnitude> nodes;
    std::vector<Magnitude> levels_at;
    std::uint64_t probes = 0;    // probes counted
    std::uint64_t complete = 0;  // of them, those that reached a complete placement
    /// The standard error of each estimate relative to it, from the spread
    /// of the probes: a lower bound where the probes rarely complete.
    double results_error = 0, levels_error = 0;
    bool exact = false;    // no figure was to be placed: the walk itself gave it
    bool steady = false;   // ended steady, rather than at a limit or a stop
    bool stopped = false;  // a stop signal ended it
    /// The means of the probes' squares, for merged().
    Magnitude results_squares, levels_squares;
};

/// The estimate of the walk of the kind's `search` for every placement of
/// `amount` figures on a board of side `side` (0 to largest_side) that
/// extends `prefix` (cells row * side + column in the search's order, no two
/// attacking each other) by figures after them in the search's order.
/// `tables`: the side's, as search.prepare builds them; nullptr: built here.
/// Works on a board of its own and touches nothing program-wide, so that it
/// may run on any thread beside a walk; ends promptly on a stop signal, with
/// what it has.
WalkEstimate estimate_walk(const ProbedSearch& search, int side, int amount, const std::vector<int>& prefix = {},
                           const ProbeLimits& limits = {}, const SideTables* tables = nullptr);

/// The pace of the walk of the kind's `search` on one thread, in levels a
/// second of its processor time, from its first `time` of it (a probe's searches, each short, spend far
/// more on setting up than a walk); 0 where it entered too few to tell, or
/// ended too soon. `tables` as for estimate_walk().
double walk_pace(const ProbedSearch& search, int side, int amount, std::chrono::nanoseconds time,
                 const SideTables* tables = nullptr);

/// Two estimates of one walk, made apart (on two threads, with two seeds),
/// as one estimate of all their probes.
WalkEstimate merged(const WalkEstimate& a, const WalkEstimate& b);

}  // namespace chess
