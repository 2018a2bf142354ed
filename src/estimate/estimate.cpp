// The estimate is Knuth's for the size of a backtrack tree, in the
// stratified form of Chen's heuristic sampling. A plain probe goes from the
// root down one random path, taking at each node one of its c children,
// each with chance 1/c, and carries a weight, the product of the c met on
// the way. A probe here keeps up to s nodes at each depth rather than one,
// each with a weight: the children of the nodes kept at one depth, each
// with its parent's weight, are sorted into strata by their figure's key,
// one share of the keys each, and of each stratum one child is kept, picked
// with the chance of its weight in the stratum's, carrying the whole of the
// stratum's weight. A child whose parent carries w is then kept with chance
// w / S, S its stratum's weight, and carries S: on average w. So, from the
// root's weight of 1 down, every node of the walk's tree carries on average
// a weight of exactly 1, kept or not (0 then); the weights of the nodes kept
// at one depth add up on average to the nodes there, and times the levels
// each node's search enters, to the walk's levels there. Each probe is
// unbiased, and so is the mean of many. With one stratum it is Knuth's plain
// path; with more, the nodes kept spread over the keys, where the nodes of
// a depth differ most: a figure early in the order leaves many more
// placements below it than a late one.
//
// On a large board a node's search covers one window of its keys, picked
// with a chance q (estimate/window.h); a child in it carries its parent's
// weight over q, so on average its parent's weight again. The window's
// levels, less what a search enters once whatever its keys, over q, and
// that once, are on average the node's levels.
//
// The probes' mean is steady soon where the tree is even (few figures on a
// large board), and slowly where a few paths hold most of it (close to the
// most figures that fit, where most probes end before a result): probing
// ends once the means have stopped moving and their spread is small, or at
// the limits of probes and time, whichever comes first.
#include "estimate/estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

#include "board/position.h"
#include "estimate/probe.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The standard error of a mean of `probes` probes, relative to the mean,
// from the means of the probes and of their squares: the sample's variance
// over the probes, its root, over the mean.
double relative_error(Magnitude mean, Magnitude squares, std::uint64_t probes) {
    if (mean.is_zero() || probes < 2) return 0;
    const double ratio = std::exp(squares.ln() - 2 * mean.ln());  // at most the probes, where one holds it all
    return std::sqrt(std::max(0.0, ratio - 1) / static_cast<double>(probes - 1));
}

// The probes' sums: per depth, of the nodes and the levels; per probe, of
// its results and its levels, and of their squares.
class Tally {
public:
    explicit Tally(int length) : length_(static_cast<std::size_t>(length)) {}

    void add(const ProbePath& path) {
        ++probes_;
        if (nodes_.size() < path.nodes.size()) nodes_.resize(path.nodes.size());
        if (levels_at_.size() < path.levels.size()) levels_at_.resize(path.levels.size());
        for (std::size_t i = 0; i < path.nodes.size(); ++i) nodes_[i].add(path.nodes[i]);
        MagnitudeSum levels;
        for (std::size_t i = 0; i < path.levels.size(); ++i) {
            levels_at_[i].add(path.levels[i]);
            levels.add(path.levels[i]);
        }
        const Magnitude results = path.nodes.size() == length_ ? path.nodes.back() : Magnitude{};
        if (!results.is_zero()) ++complete_;
        results_.add(results);
        results_squares_.add(results * results);
        levels_.add(levels.total());
        levels_squares_.add(levels.total() * levels.total());
    }

    std::uint64_t probes() const { return probes_; }
    Magnitude mean_results() const { return mean(results_); }
    Magnitude mean_levels() const { return mean(levels_); }
    double results_error() const { return relative_error(mean(results_), mean(results_squares_), probes_); }
    double levels_error() const { return relative_error(mean(levels_), mean(levels_squares_), probes_); }

    // The means, nothing for depths no probe reached.
    WalkEstimate estimate(int depth) const {
        WalkEstimate e;
        e.depth = depth;
        e.probes = probes_;
        e.complete = complete_;
        e.results = mean(results_);
        e.levels = mean(levels_);
        e.results_squares = mean(results_squares_);
        e.levels_squares = mean(levels_squares_);
        e.results_error = results_error();
        e.levels_error = levels_error();
        e.nodes.resize(length_);
        e.levels_at.resize(length_ - 1);
        for (std::size_t i = 0; i < nodes_.size(); ++i) e.nodes[i] = mean(nodes_[i]);
        for (std::size_t i = 0; i < levels_at_.size(); ++i) e.levels_at[i] = mean(levels_at_[i]);
        return e;
    }

private:
    Magnitude mean(const MagnitudeSum& sum) const {
        return sum.total() * Magnitude::of(1 / static_cast<double>(std::max<std::uint64_t>(probes_, 1)));
    }

    std::size_t length_;  // of a path that reaches a complete placement
    std::uint64_t probes_ = 0, complete_ = 0;
    std::vector<MagnitudeSum> nodes_, levels_at_;
    MagnitudeSum results_, results_squares_, levels_, levels_squares_;
};

void set_errors(WalkEstimate& e) {
    e.results_error = relative_error(e.results, e.results_squares, e.probes);
    e.levels_error = relative_error(e.levels, e.levels_squares, e.probes);
}

// Whether a mean has moved by less than `ratio` since the last look: both
// 0, or within that factor of each other.
bool kept_still(Magnitude before, Magnitude now, double ratio) {
    if (before.is_zero() || now.is_zero()) return before.is_zero() && now.is_zero();
    return std::abs(now.ln() - before.ln()) < std::log(ratio);
}

// Looks at the means after least / 2 probes and at every doubling from
// there: steady from `least` on once both have kept still since the last
// look and their spread is small.
class Steadiness {
public:
    explicit Steadiness(const ProbeLimits& limits)
        : limits_(limits), next_look_(std::max<std::uint64_t>(limits.least_probes / 2, 1)) {}

    bool steady(const Tally& tally) {
        if (tally.probes() < next_look_) return false;
        next_look_ *= 2;
        const Magnitude results = tally.mean_results(), levels = tally.mean_levels();
        const bool still =
            kept_still(results_, results, limits_.steady_ratio) && kept_still(levels_, levels, limits_.steady_ratio);
        results_ = results;
        levels_ = levels;
        if (!still || tally.probes() < limits_.least_probes) return false;
        return tally.results_error() < limits_.steady_error && tally.levels_error() < limits_.steady_error;
    }

private:
    const ProbeLimits& limits_;
    std::uint64_t next_look_;
    Magnitude results_, levels_;  // at the last look
};

// Counts what a search reports.
class Counter final : public Reporter {
public:
    bool report(Position& /*board*/) override {
        ++count;
        return true;
    }
    std::uint64_t count = 0;
};

// No figure is to be placed: the walk itself, which enters a level or so.
WalkEstimate walked(WalkTree& tree) {
    Counter counter;
    const SearchCounts counts = tree.next_figures(KeyRange{}, counter);
    WalkEstimate e;
    e.depth = tree.depth();
    e.results = Magnitude::of(static_cast<double>(counts.results));
    e.levels = Magnitude::of(static_cast<double>(counts.levels));
    e.nodes = {e.results};
    e.results_squares = e.results * e.results;
    e.levels_squares = e.levels * e.levels;
    e.exact = true;
    e.stopped = stop_asked();
    e.steady = !e.stopped;
    return e;
}

// How many strata a probe keeps: limits.strata; where time bounds the
// probing, one for the first two probes, and then as many as let
// least_probes more probes fit in the time left, a probe that keeps s of
// them searching about s nodes at each of its depths, each at what the
// cheaper of the two (the second, its caches warm) spent on one.
class StrataChoice {
public:
    StrataChoice(const ProbeLimits& limits, int depths)
        : limits_(limits), depths_(std::max(depths, 1)), strata_(timed() ? 1 : std::max(limits.strata, 1)) {}

    int strata() const { return strata_; }

    /// After each probe: what it took, and the nodes whose children it searched.
    void probed(std::chrono::nanoseconds took, std::uint64_t expansions) {
        if (!timed() || ++measured_ > measuring) return;
        per_expansion_ = std::min(per_expansion_, static_cast<double>(took.count()) /
                                                      static_cast<double>(std::max<std::uint64_t>(expansions, 1)));
        if (measured_ < measuring) return;
        const double left = static_cast<double>((limits_.time - (thread_time() - start_)).count());
        const double fit = left / (static_cast<double>(std::max<std::uint64_t>(limits_.least_probes, 1)) * depths_ *
                                   std::max(per_expansion_, 1.0));
        strata_ = static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(std::max(limits_.strata, 1))));
    }

private:
    bool timed() const { return limits_.time.count() > 0; }

    static constexpr int measuring = 2;
    const ProbeLimits& limits_;
    const double depths_;
    const std::chrono::nanoseconds start_ = thread_time();
    int strata_;
    int measured_ = 0;
    double per_expansion_ = std::numeric_limits<double>::infinity();  // in nanoseconds
};

// Ends the walk it is given to once its thread has had its time of
// processor, looked at as the walk looks at its splitter; takes nothing.
class Timer final : public Splitter {
public:
    explicit Timer(std::chrono::nanoseconds time) : Splitter(signals_), end_(thread_time() + time) {}
    bool take(std::vector<int> /*through*/) override { return false; }
    bool taking() const override { return false; }
    bool hands_on() const override { return false; }
    void look() override {
        if (thread_time() >= end_) signals_.abandoned.store(true, std::memory_order_relaxed);
    }

private:
    SplitSignals signals_;
    std::chrono::nanoseconds end_;
};

std::uint64_t seed_of(const ProbeLimits& limits) {
    if (limits.seed) return *limits.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// One round of probes down `tree`.
WalkEstimate probed(WalkTree& tree, const ProbeLimits& limits) {
    const int amount = tree.amount();
    const Deadline deadline(limits.time, limits.given_up);
    Prober prober(tree, seed_of(limits), limits.window_keys);
    Tally tally(amount - tree.depth() + 1);
    Steadiness steadiness(limits);
    StrataChoice choice(limits, amount - tree.depth());
    ProbePath path;
    bool steady = false;
    while (tally.probes() < limits.most_probes && !steady) {
        const auto start = thread_time();
        const std::uint64_t expansions = prober.expansions();
        if (!prober.probe(path, choice.strata(), deadline)) break;
        tally.add(path);
        steady = steadiness.steady(tally);
        choice.probed(thread_time() - start, prober.expansions() - expansions);
    }
    WalkEstimate e = tally.estimate(tree.depth());
    e.steady = steady;
    e.stopped = stop_asked();
    return e;
}

bool given_up(const ProbeLimits& limits) {
    return limits.given_up != nullptr && limits.given_up->load(std::memory_order_relaxed);
}

}  // namespace

// Where a few paths hold most of the walk, or the probes run slowly (a slow
// machine, a sanitizer), a first round may reach no placement.
WalkEstimate estimate_walk(const ProbedSearch& search, int side, int amount, const std::vector<int>& prefix,
                           const ProbeLimits& limits, const SideTables* tables) {
    if (side < 0 || side > largest_side) throw std::invalid_argument("board side out of range");
    for (const int cell : prefix)
        if (cell < 0 || cell >= side * side) throw std::invalid_argument("figure off the board");
    SideTables own;
    if (tables == nullptr) {
        if (search.prepare != nullptr) search.prepare(own, side);
        tables = &own;
    }
    WalkTree tree(search, side, amount, *tables, prefix);
    if (tree.complete()) return walked(tree);

    ProbeLimits round = limits;
    round.seed = seed_of(limits);
    WalkEstimate e = probed(tree, round);
    for (int done = 1; done < limits.rounds && e.complete == 0 && !e.stopped && !given_up(limits); ++done) {
        round.time *= 2;
        round.most_probes *= 2;
        ++*round.seed;
        e = merged(e, probed(tree, round));
    }
    return e;
}

// Sums are means times probes; a depth's mean counts 0 for a probe that did
// not reach it.
WalkEstimate merged(const WalkEstimate& a, const WalkEstimate& b) {
    if (a.exact || b.probes == 0) return a;
    if (b.exact || a.probes == 0) return b;
    const auto total = static_cast<double>(a.probes + b.probes);
    const Magnitude share_a = Magnitude::of(static_cast<double>(a.probes) / total);
    const Magnitude share_b = Magnitude::of(static_cast<double>(b.probes) / total);
    const auto mix = [&](Magnitude x, Magnitude y) {
        MagnitudeSum sum;
        sum.add(x * share_a);
        sum.add(y * share_b);
        return sum.total();
    };
    WalkEstimate e = a;
    e.probes = a.probes + b.probes;
    e.complete = a.complete + b.complete;
    e.results = mix(a.results, b.results);
    e.levels = mix(a.levels, b.levels);
    e.results_squares = mix(a.results_squares, b.results_squares);
    e.levels_squares = mix(a.levels_squares, b.levels_squares);
    for (std::size_t i = 0; i < std::min(e.nodes.size(), b.nodes.size()); ++i) e.nodes[i] = mix(a.nodes[i], b.nodes[i]);
    for (std::size_t i = 0; i < std::min(e.levels_at.size(), b.levels_at.size()); ++i)
        e.levels_at[i] = mix(a.levels_at[i], b.levels_at[i]);
    set_errors(e);
    e.steady = a.steady && b.steady;
    e.stopped = a.stopped || b.stopped;
    return e;
}

// A walk of a few thousand levels says little of its pace: it is timed
// only where it ran out its time, or entered enough levels.
double walk_pace(const ProbedSearch& search, int side, int amount, std::chrono::nanoseconds time,
                 const SideTables* tables) {
    constexpr std::uint64_t fewest_levels = Splitter::look_every;
    SideTables own;
    if (tables == nullptr) {
        if (search.prepare != nullptr) search.prepare(own, side);
        tables = &own;
    }
    const auto board = std::make_unique<Position>();
    board->reset(side);
    Counter counter;
    Timer timer(time);
    Task task{side, amount, counter, *board, tables, &timer};
    const auto started = thread_time();
    const SearchCounts counts = search.place(task);
    const double took = std::chrono::duration<double>(thread_time() - started).count();
    if (counts.levels < fewest_levels || took <= 0 || stop_asked()) return 0;
    return static_cast<double>(counts.levels) / took;
}

}  // namespace chess
