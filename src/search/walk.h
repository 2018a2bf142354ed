// What every search keeps besides the board: its task, its counts, and
// whether it is to end. A search ends early when a stop signal comes, its
// reporter asks it to or the run has failed elsewhere; it then returns level
// by level, taking its figures off as it goes, so that the board is as it
// was again when it returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "search/classes.h"
#include "search/task.h"
#include "signals/stop.h"

namespace chess {

class Walk {
public:
    /// `key_of`: where a cell stands in the search's order, for a task
    /// that reports first members only.
    explicit Walk(
        const Task& task, KeyOf key_of = [](int cell, int /*side*/) { return cell; })
        : task_(task),
          signals_(task.splitter != nullptr ? &task.splitter->signals() : nullptr),
          classes_(first_members(task, key_of)) {
        costs_to_set_up(task.side);
    }

    /// What a part handed on costs its worker to set up, in the levels the
    /// search walks meanwhile: about a row for most searches, many times
    /// the board's cells where the knights' open cells and their matching
    /// are built. A search offers a part no more often than that, and keeps
    /// a near part only below a level that has walked many times that.
    void costs_to_set_up(std::uint64_t levels) {
        quiet_after_offer_ = std::max<std::uint64_t>(64, 4 * levels);
        first_offer_after_ = std::max<std::uint64_t>(4096, 16 * levels);
        near_levels_ = std::max<std::uint64_t>(Splitter::near_levels, 64 * levels);
    }

    /// Counts a level entered; false when the search is to end instead of
    /// walking it.
    bool enter_level() {
        if ((++counts_.levels & (Splitter::look_every - 1)) == 0 && task_.splitter != nullptr) task_.splitter->look();
        return go_on();
    }

    /// Hands on the placement of the figures standing; where the task
    /// reports first members only, those alone, and where it weighs them,
    /// each once for every member of its class.
    void report() {
        int times = 1;
        if (classes_) [[unlikely]] {
            const int size = classes_->class_size(task_.board);
            if (size == 0) return;
            if (task_.members == ClassMembers::weighed) times = size;
        }
        ++counts_.results;
        note_gap();
        for (int i = 0; i < times && !ended_; ++i)
            if (!task_.reporter.report(task_.board)) ended_ = true;
    }

    /// Whether a figure on `cell`, with `depth` figures standing before it
    /// in the search's order, may lead to a placement the task reports: a
    /// search asks before it places a figure.
    [[gnu::always_inline]] bool admits(int cell, int depth) { return !classes_ || classes_->admits(cell, depth); }

    /// True, now and then, while another worker waits for work: the search
    /// is then to offer the rest of its work (Splitter::take()). Asked at every level
    /// entered, so it costs one load. A search offers nothing before it has
    /// walked a while, so that a part that soon ends is never cut into
    /// pieces that cost more to hand on than to walk, and after an offer it
    /// stays quiet for a while.
    [[gnu::always_inline]] bool split_wanted() {
        if (signals_ == nullptr || signals_->wanted.load(std::memory_order_relaxed) == 0) return false;
        if (quiet_ > 0) {
            --quiet_;
            return false;
        }
        quiet_ = quiet_after_offer_;
        return counts_.levels >= first_offer_after_ && task_.splitter->taking();
    }
    /// Asked right after a figure is placed that makes `depth` stand, with
    /// more to come: true when the task cuts the walk there, the figures
    /// standing being handed on as a subtree (Task::cut_depth).
    [[gnu::always_inline]] bool cut_at(int depth) {
        if (depth != task_.cut_depth) return false;
        if (!task_.reporter.report(task_.board)) ended_ = true;
        return true;
    }

    /// The untried rest of a level of the search, for an offer: the next
    /// figure's keys, the levels the search had entered when it started
    /// that level, and whether the search's bounds leave anything there to
    /// find. Empty keys: the level has no figure standing, or nothing left.
    struct Rest {
        KeyRange keys{0, 0};
        std::uint64_t levels_at_start = 0;
        bool worth = true;
    };

    /// Offers the rest of the search's work after the figures standing
    /// down to one of its `count` levels: `rest(i)` gives level i's untried
    /// rest, `through(i)` the figures standing down to level i's, and
    /// `cut(i, key)` ends level i before `key`. The search keeps what
    /// extends those figures; every level down to the one chosen then ends
    /// after its figure, so the part handed on comes after everything the
    /// search still walks. The level chosen is the first one with a rest,
    /// which leaves the most to hand on; where part of the work is best kept
    /// near (a listing, whose outputs wait for the search's next results),
    /// the deepest one with a rest that has already walked near_levels_.
    template <class RestOf, class ThroughOf, class Cut>
    void offer_rest(int count, RestOf rest, ThroughOf through, Cut cut) {
        int chosen = -1;
        const bool near = task_.splitter->near();
        for (int i = 0; i < count; ++i) {
            const Rest r = rest(i);
            if (r.keys.begin >= r.keys.end || !r.worth) continue;
            if (chosen < 0 || (near && counts_.levels - r.levels_at_start >= near_levels_)) chosen = i;
            if (!near) break;
        }
        if (chosen < 0 || !task_.splitter->take(through(chosen))) return;
        for (int i = 0; i <= chosen; ++i)
            if (const Rest r = rest(i); r.keys.begin < r.keys.end) cut(i, r.keys.begin);
    }

    /// The task's first-member test; none where it reports every placement.
    const ClassCheck* classes() const { return classes_ ? &*classes_ : nullptr; }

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

    // Built where it is declared, not emplaced after: the optional then
    // never holds a check it has to reset first.
    static std::optional<ClassCheck> first_members(const Task& task, KeyOf key_of) {
        if (task.members == ClassMembers::every) return std::nullopt;
        return std::optional<ClassCheck>(std::in_place, task.side, key_of, task.board);
    }

    const Task& task_;
    const SplitSignals* signals_;  // the splitter's, when there is one
    std::uint64_t quiet_after_offer_ = 0, first_offer_after_ = 0, near_levels_ = 0;
    std::uint64_t quiet_ = 0;  // levels to go before the next offer
    SearchCounts counts_;
    std::uint64_t levels_at_result_ = 0;
    bool ended_ = false;
    std::optional<ClassCheck> classes_;  // where the task reports first members only
};

}  // namespace chess
