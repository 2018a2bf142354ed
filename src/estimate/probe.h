// One probe down a walk's tree, in the stratified form of a random path
// (estimate/estimate.cpp tells why what it says is unbiased): at each depth
// it keeps a few nodes, each standing for all the nodes met there whose
// figure lies in one share of the keys, with their weight.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "estimate/draws.h"
#include "estimate/magnitude.h"
#include "estimate/walk_tree.h"
#include "estimate/window.h"

namespace chess {

/// The processor time the calling thread has had: the probes' time, which a
/// loaded machine delays but does not cut short, so that they come to the
/// same estimate there, later.
std::chrono::nanoseconds thread_time();

/// When probing is to end: once a stop signal has come, once the thread
/// that made it has had a time of processor since, or once whoever asked
/// gives up. Looked at on that thread only.
class Deadline {
public:
    /// `time` from now; 0 or less: no bound by time. `given_up`: nullptr, or
    /// set once the probes are no longer wanted.
    explicit Deadline(std::chrono::nanoseconds time, const std::atomic<bool>* given_up = nullptr);
    bool passed() const;

private:
    // The thread's clock is a system call: it is read at every few looks.
    static constexpr unsigned read_every = 16;

    bool bounded_;
    std::chrono::nanoseconds end_;
    const std::atomic<bool>* given_up_;
    mutable unsigned looks_ = 0;
    mutable bool over_ = false;
};

/// What one probe says, depth by depth from the root: nodes[i] of the walk's
/// nodes of root_depth + i figures, and levels[i] of the levels it enters at
/// them, for every depth the probe reached. The deepest, at the full amount,
/// is the walk's results.
struct ProbePath {
    std::vector<Magnitude> nodes;
    std::vector<Magnitude> levels;
};

class Prober {
public:
    /// Probes of `tree`, the same ones for the same `seed`; on a large
    /// board a node's search covers a window of the keys
    /// (estimate/window.h) where they number more than `window_keys`, never
    /// where that is 0 or less.
    Prober(WalkTree& tree, std::uint64_t seed, int window_keys);

    /// One probe from the root, into `path`, keeping at most `strata` nodes
    /// at each depth (1: a single random path). False when `deadline` passed
    /// or a stop came before it ended: what it says then counts for nothing.
    /// The tree is back at its root when this returns.
    bool probe(ProbePath& path, int strata, const Deadline& deadline);

    /// The nodes whose children the probes have searched so far.
    std::uint64_t expansions() const { return expansions_; }

private:
    // A node the probe keeps: the one it was found under (-1 for the root)
    // and its figure's cell.
    struct Kept {
        int parent, cell, depth;
    };
    // A node kept at the depth walked, and the weight it carries.
    struct Held {
        int node;
        Magnitude weight;
    };
    // The children met at one depth whose figure's key lies in one share of
    // the keys: their weight in all, and the one kept for them.
    struct Stratum {
        MagnitudeSum weight;
        int parent = -1, cell = -1;
    };
    bool expand(const Held& held, int strata, const Deadline& deadline);
    void file_children(const Held& held, Magnitude weight, int strata);
    std::vector<Held> kept_in_strata(int depth);
    void go_to(int node);
    double levels_of(Window window, const SearchCounts& counts) const;
    void measure_levels_per_search();

    WalkTree& tree_;
    ProbeRandom random_;
    WindowPicker windows_;
    double levels_per_search_ = 0;  // what a search enters once, whatever its keys

    std::vector<Kept> kept_;     // the probe's nodes, the root first
    std::vector<int> on_board_;  // the kept nodes standing on the tree's board, root first
    std::vector<int> climb_;     // go_to()'s way down
    std::vector<int> children_;  // the cells of the children one search met
    std::vector<Stratum> strata_;
    std::vector<int> touched_;     // the strata met at this depth
    MagnitudeSum nodes_, levels_;  // at the depth below, and at this one
    std::uint64_t expansions_ = 0;
};

}  // namespace chess
