// What a search is handed, and what it gives back.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "board/position.h"
#include "board/reporter.h"
#include "search/classes.h"

namespace chess {

/// What the searches of one board side read and never change, built once
/// per run and shared by every worker; a table left empty is built by the
/// search that needs it.
struct SideTables {
    std::vector<int> king_room;    // king_room_table(side)
    std::vector<int> knight_room;  // knight_room_table(side)
};

/// What every search of a run that splits its work looks at, written by
/// whoever hands out the work.
struct SplitSignals {
    std::atomic<int> wanted{0};          // workers waiting for a subtree; an offer is worth making
    std::atomic<bool> abandoned{false};  // every search is to end: the run has failed elsewhere
};

/// Keys of a search's order, for the first figure a search places: the
/// cell (row * n + column) for queens, rooks, kings and knights; for
/// bishops the anti-diagonal a and the place p on its walk, as a * n + p.
/// A task may cover only [begin, end) of them: a part of a subtree split.
struct KeyRange {
    int begin = 0;
    int end = std::numeric_limits<int>::max();
    bool operator==(const KeyRange&) const = default;
};

/// Where a search may hand over the rest of its work: another worker takes
/// it, and the search leaves it.
class Splitter {
public:
    explicit Splitter(const SplitSignals& signals) : signals_(signals) {}
    virtual ~Splitter() = default;
    Splitter(const Splitter&) = delete;
    Splitter& operator=(const Splitter&) = delete;

    const SplitSignals& signals() const { return signals_; }

    /// Asked only while work is wanted: true when another worker takes
    /// every placement of the search that comes after those that extend
    /// `through`, the figures standing down to one of its levels (cells,
    /// row-major), so that the search keeps only what extends them. That
    /// rest is the untried rest of that level and of every level above it:
    /// it comes after everything the search still walks, so the search's
    /// results and those of the rest come out one after the other.
    virtual bool take(std::vector<int> through) = 0;

    /// Whether take() may accept an offer now, asked before one is made.
    virtual bool taking() const { return true; }
    /// Whether take() may ever accept one: not where no other worker runs.
    virtual bool hands_on() const { return true; }
    /// Whether the search should keep a part of its work near where it is
    /// (its results go out in its order, and the outputs wait for those
    /// nearest first) rather than as much of it as it can.
    virtual bool near() const { return false; }

    /// Looked at every look_every levels entered: the search has lasted.
    virtual void look() {}
    static constexpr std::uint64_t look_every = 4096;
    /// The levels a level of a search must have walked, at the least, before
    /// a search that keeps work near hands on the rest below it.
    static constexpr std::uint64_t near_levels = std::uint64_t{1} << 17;

private:
    const SplitSignals& signals_;
};

/// A search's task: every placement of `amount` figures on `board`, a board
/// of side `side`, that extends the figures standing on it by figures after
/// them in the search's order (for an empty board: every placement), the
/// first of them with its key in `keys`, each handed to `reporter`. The
/// board is the search's own while it runs, and as it was when it returns.
struct Task {
    int side;
    int amount;
    Reporter& reporter;
    Position& board;
    const SideTables* tables = nullptr;  // shared tables; none: the search builds its own
    Splitter* splitter = nullptr;        // none: the search walks every subtree itself
    KeyRange keys{};
    // When more than 0 (and below `amount`): the search goes no deeper than
    // this many figures, and hands each placement of them to `reporter` in
    // place of its extensions, pruning all the same for the whole amount:
    // the subtrees of a walk cut at that depth, in its order.
    int cut_depth = 0;
    // Which of the placements the search reports: every one, or the first
    // member of each class of the board's symmetries (search/classes.h),
    // once or once for each member of its class. The subtrees of a cut walk
    // are handed on all the same, but for those that hold no first member.
    ClassMembers members = ClassMembers::every;
};

/// Whether a search of `task` may end a level before its last cell: its
/// first figure is limited to a range of keys, it is cut at a depth, or it
/// may hand parts on. A search that may not walks a plainer loop.
inline bool walks_a_part(const Task& task) {
    return task.keys != KeyRange{} || task.cut_depth > 0 || (task.splitter != nullptr && task.splitter->hands_on());
}

/// The search's signature: what it found and how much it walked for it. A
/// bound that weakens shows as a changed number of levels.
struct SearchCounts {
    std::uint64_t results = 0;  // complete placements reported
    std::uint64_t levels = 0;   // search levels entered
    std::uint64_t barren = 0;   // levels walked with no result below them
    // The most levels entered before the first result, between two results
    // or after the last: the search's delay, at most about the cells of the
    // board where its bounds are exact.
    std::uint64_t largest_gap = 0;
};

}  // namespace chess
