// What every search keeps besides the board: its task, its counts, and
// whether it is to end. A search ends early when a stop signal comes or its
// reporter asks it to; it then returns level by level, taking its figures
// off as it goes, so that the board is empty again when it returns.
#pragma once

#include <algorithm>
#include <cstdint>

#include "board/state.h"
#include "search/task.h"
#include "signals/stop.h"

namespace chess {

class Walk {
public:
    explicit Walk(const Task& task) : task_(task) {}

    /// Counts a level entered; false when the search is to end instead of
    /// walking it.
    bool enter_level() {
        ++counts_.levels;
        return go_on();
    }

    /// Hands on the placement of the figures standing.
    void report() {
        ++counts_.results;
        note_gap();
        if (!task_.reporter.report(position)) ended_ = true;
    }

    std::uint64_t levels() const { return counts_.levels; }
    /// Levels entered since the last result, or since the start.
    std::uint64_t levels_since_result() const { return counts_.levels - levels_at_result_; }

    bool ended() const { return ended_; }

    /// False once the search is to end: a stop signal has come, or the
    /// reporter asked.
    bool go_on() {
        if (stop_asked()) ended_ = true;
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

private:
    void note_gap() {
        counts_.largest_gap = std::max(counts_.largest_gap, levels_since_result());
        levels_at_result_ = counts_.levels;
    }

    const Task& task_;
    SearchCounts counts_;
    std::uint64_t levels_at_result_ = 0;
    bool ended_ = false;
};

}  // namespace chess
