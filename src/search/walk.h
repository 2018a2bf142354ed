// What every search keeps besides the board: its task, its counts, and
// whether it is to end. A search ends early when a stop signal comes, its
// reporter asks it to or the run has failed elsewhere; it then returns level
// by level, taking its figures off as it goes, so that the board is as it
// was again when it returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/task.h"
#include "signals/stop.h"

namespace chess {

class Walk {
public:
    explicit Walk(const Task& task)
        : task_(task), signals_(task.splitter != nullptr ? &task.splitter->signals() : nullptr) {}

    /// Counts a level entered; false when the search is to end instead of
    /// walking it.
    bool enter_level() {
        if ((++counts_.levels & (Splitter::look_every - 1)) == 0 && task_.splitter != nullptr) task_.splitter->look();
        return go_on();
    }

    /// Hands on the placement of the figures standing.
    void report() {
        ++counts_.results;
        note_gap();
        if (!task_.reporter.report(task_.board)) ended_ = true;
    }

    /// True, now and then, while another worker waits for work: the search
    /// is then to offer the rest of its shallowest level (Splitter::take()).
    /// Asked at every level entered, so it costs one load, and after an
    /// offer it stays quiet for a while.
    [[gnu::always_inline]] bool split_wanted() {
        if (signals_ == nullptr || signals_->wanted.load(std::memory_order_relaxed) == 0) return false;
        if (quiet_ > 0) {
            --quiet_;
            return false;
        }
        quiet_ = quiet_after_offer;
        return task_.splitter->taking();
    }
    /// Asked right after a figure is placed that makes `depth` stand, with
    /// more to come: true when the task cuts the walk there, the figures
    /// standing being handed on as a subtree (Task::cut_depth).
    [[gnu::always_inline]] bool cut_at(int depth) {
        if (depth != task_.cut_depth) return false;
        if (!task_.reporter.report(task_.board)) ended_ = true;
        return true;
    }

    /// Offers the figures `prefix`, and the next figure's keys `keys`.
    bool offer(std::vector<int> prefix, KeyRange keys) { return task_.splitter->take(std::move(prefix), keys); }

    std::uint64_t levels() const { return counts_.levels; }
    /// Levels entered since the last result, or since the start.
    std::uint64_t levels_since_result() const { return counts_.levels - levels_at_result_; }

    bool ended() const { return ended_; }

    /// False once the search is to end: a stop signal has come, the reporter
    /// asked, or the run has failed elsewhere.
    bool go_on() {
        if (stop_asked() || (signals_ != nullptr && signals_->abandoned.load(std::memory_order_relaxed))) ended_ = true;
        return !ended_;
    }

    /// Taken when a level starts walking, and handed back when it is done:
    /// a level with no result below it is barren.
    std::uint64_t results() const { return counts_.results; }
    void level_done(std::uint64_t results_at_start) {
        if (counts_.results == results_at_start) ++counts_.barren;
    }

    SearchCounts counts() const {
        SearchCounts counts = counts_;
        counts.largest_gap = std::max(counts.largest_gap, levels_since_result());
        return counts;
    }
    int side() const { return task_.side; }
    int amount() const { return task_.amount; }
    KeyRange keys() const { return task_.keys; }
    Position& board() const { return task_.board; }

private:
    void note_gap() {
        counts_.largest_gap = std::max(counts_.largest_gap, levels_since_result());
        levels_at_result_ = counts_.levels;
    }

    const Task& task_;
    const SplitSignals* signals_;  // the splitter's, when there is one
    static constexpr int quiet_after_offer = 64;
    int quiet_ = 0;  // levels to go before the next offer
    SearchCounts counts_;
    std::uint64_t levels_at_result_ = 0;
    bool ended_ = false;
};

}  // namespace chess
