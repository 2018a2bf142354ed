#include "estimate/probe.h"

#include <algorithm>
#include <cmath>

#include <time.h>

#include "signals/stop.h"

namespace chess {

std::chrono::nanoseconds thread_time() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

Deadline::Deadline(std::chrono::nanoseconds time, const std::atomic<bool>* given_up)
    : bounded_(time.count() > 0),
      end_(thread_time() + std::max(time, std::chrono::nanoseconds{0})),
      given_up_(given_up) {}

bool Deadline::passed() const {
    if (stop_asked() || (given_up_ != nullptr && given_up_->load(std::memory_order_relaxed))) return true;
    if (bounded_ && !over_ && looks_++ % read_every == 0) over_ = thread_time() >= end_;
    return over_;
}

namespace {

// The children a search reports, counted, and their cells kept in the
// search's order where `keep`; ends the search once the deadline passes.
class Children final : public Reporter {
public:
    Children(const WalkTree& tree, std::vector<int>& cells, bool keep, const Deadline& deadline, int hint_row)
        : tree_(tree), cells_(cells), keep_(keep), deadline_(deadline), hint_row_(hint_row) {
        cells_.clear();
    }

    bool report(Position& board) override {
        ++count_;
        if (keep_) {
            const WalkTree::Square square = tree_.new_figure(board, hint_row_);
            cells_.push_back(square.row * tree_.side() + square.column);
            hint_row_ = square.row;
        }
        constexpr std::uint64_t look_every = 1024;
        return count_ % look_every != 0 || !deadline_.passed();
    }

    std::uint64_t count() const { return count_; }

private:
    const WalkTree& tree_;
    std::vector<int>& cells_;
    bool keep_;
    const Deadline& deadline_;
    int hint_row_;
    std::uint64_t count_ = 0;
};

}  // namespace

Prober::Prober(WalkTree& tree, std::uint64_t seed, int window_keys)
    : tree_(tree), random_(seed), windows_(tree.side(), tree.keys(), window_keys) {
    if (windows_.windowed(tree_.next_keys())) measure_levels_per_search();
}

// A search of cells enters one level for the whole of its keys, a search of
// lines one per line: the share of a node's levels that does not split with
// its keys, measured on the root's first two lines as what their searches
// enter apart beyond what one search of both enters.
void Prober::measure_levels_per_search() {
    const Deadline none{std::chrono::nanoseconds{0}};
    const int n = tree_.side();
    const auto levels_on = [&](int first, int end) {
        Children count(tree_, children_, false, none, 0);
        return static_cast<double>(tree_.next_figures({first * n, end * n}, count).levels);
    };
    const int first = (tree_.next_keys().from + n - 1) / n;
    levels_per_search_ =
        std::max(0.0, levels_on(first, first + 1) + levels_on(first + 1, first + 2) - levels_on(first, first + 2));
}

// Each window's search enters its own levels and the node's once; the
// node's other windows would enter as many on average.
double Prober::levels_of(Window window, const SearchCounts& counts) const {
    if (window.whole()) return static_cast<double>(counts.levels);
    return std::max(0.0,
                    (static_cast<double>(counts.levels) - levels_per_search_) / window.chance + levels_per_search_);
}

// Moves the tree's board to `node`: up to the nearest node it shares with
// the one standing, then down its own way. Nodes kept at one depth mostly
// share all but their last few figures.
void Prober::go_to(int node) {
    climb_.clear();
    int at = node;
    const auto depth_of = [&](int n) { return kept_[static_cast<std::size_t>(n)].depth; };
    const auto up_one = [&] {
        tree_.step_back();
        on_board_.pop_back();
    };
    while (depth_of(at) > tree_.depth()) {
        climb_.push_back(at);
        at = kept_[static_cast<std::size_t>(at)].parent;
    }
    while (tree_.depth() > depth_of(at)) up_one();
    while (on_board_.back() != at) {
        climb_.push_back(at);
        at = kept_[static_cast<std::size_t>(at)].parent;
        up_one();
    }
    for (auto step = climb_.rbegin(); step != climb_.rend(); ++step) {
        tree_.stand(kept_[static_cast<std::size_t>(*step)].cell);
        on_board_.push_back(*step);
    }
}

// One node's children: counted at the depth below, each with the node's
// weight over the window's chance; the levels of its search counted at its own
// depth; and, unless they are complete placements, filed into the strata.
bool Prober::expand(const Held& held, int strata, const Deadline& deadline) {
    ++expansions_;
    go_to(held.node);
    const Window window = windows_.pick(tree_.next_keys(), tree_.amount() - tree_.depth() - 1, random_);
    const bool last = tree_.depth() + 1 >= tree_.amount();
    const int hint_row = window.whole() ? tree_.last_row() : window.keys.begin / tree_.side();
    Children children(tree_, children_, !last, deadline, hint_row);
    const SearchCounts counts = tree_.next_figures(window.keys, children);
    if (deadline.passed()) return false;
    levels_.add(held.weight * Magnitude::of(levels_of(window, counts)));
    const Magnitude each = held.weight * Magnitude::of(1 / window.chance);
    nodes_.add(each * Magnitude::of(static_cast<double>(children.count())));
    if (!last) file_children(held, each, strata);
    return true;
}

// A stratum is a share of the keys, so the children of one node that fall
// into it come one after the other: each run joins its stratum at once, and
// takes the stratum's place with the chance of its share of the weight.
void Prober::file_children(const Held& held, Magnitude weight, int strata) {
    const auto keys = static_cast<long long>(std::max(tree_.keys(), 1));
    const auto stratum_of = [&](int cell) {
        return static_cast<int>(tree_.key_of(cell) * static_cast<long long>(strata) / keys);
    };
    for (std::size_t first = 0; first < children_.size();) {
        const int s = stratum_of(children_[first]);
        std::size_t end = first + 1;
        while (end < children_.size() && stratum_of(children_[end]) == s) ++end;
        Stratum& stratum = strata_[static_cast<std::size_t>(s)];
        if (stratum.parent < 0) touched_.push_back(s);
        const Magnitude run = weight * Magnitude::of(static_cast<double>(end - first));
        stratum.weight.add(run);
        if (draw_unit(random_) <= std::exp(run.ln() - stratum.weight.total().ln())) {
            stratum.parent = held.node;
            stratum.cell = children_[first + draw_below(random_, end - first)];
        }
        first = end;
    }
}

// The nodes kept for the next depth, one per stratum met, in the order of
// the keys, and the strata emptied for it.
std::vector<Prober::Held> Prober::kept_in_strata(int depth) {
    std::sort(touched_.begin(), touched_.end());
    std::vector<Held> held;
    for (const int s : touched_) {
        Stratum& stratum = strata_[static_cast<std::size_t>(s)];
        kept_.push_back({stratum.parent, stratum.cell, depth});
        held.push_back({static_cast<int>(kept_.size()) - 1, stratum.weight.total()});
        stratum = Stratum{};
    }
    touched_.clear();
    return held;
}

bool Prober::probe(ProbePath& path, int strata, const Deadline& deadline) {
    tree_.back_to_root();
    kept_.assign(1, {-1, -1, tree_.depth()});
    on_board_.assign(1, 0);
    strata_.assign(static_cast<std::size_t>(std::max(strata, 1)), Stratum{});
    touched_.clear();
    path.nodes.assign(1, Magnitude::of(1));
    path.levels.clear();
    std::vector<Held> held{{0, Magnitude::of(1)}};
    bool ended = false;
    for (int depth = tree_.depth(); !held.empty() && depth < tree_.amount() && !ended; ++depth) {
        nodes_ = levels_ = MagnitudeSum{};
        for (const Held& h : held)
            if (!expand(h, std::max(strata, 1), deadline)) {
                ended = true;
                break;
            }
        path.nodes.push_back(nodes_.total());
        path.levels.push_back(levels_.total());
        held = kept_in_strata(depth + 1);
    }
    tree_.back_to_root();
    for (Stratum& stratum : strata_) stratum = Stratum{};
    touched_.clear();
    return !ended;
}

}  // namespace chess
