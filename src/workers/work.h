// What the workers pass around: the subtrees of a walk, and where the
// results of each search go.
#pragma once

#include <memory>
#include <vector>

#include "board/reporter.h"
#include "search/task.h"
#include "writer/ordered_writer.h"
#include "writer/segment.h"

namespace chess {

/// One part of the walk: every placement that extends the figures of
/// `prefix` (cells, row * n + column, in row-major order) by a next figure
/// with its key in `keys` and figures after it, and the part of the output
/// its results fill (a listing's segment; none for a count).
struct Job {
    std::vector<int> prefix;
    KeyRange keys;
    Segment* segment = nullptr;
};

/// What one search does with its results.
class SearchOutput {
public:
    virtual ~SearchOutput() = default;
    virtual Reporter& reporter() = 0;
    /// The part of the output for a part of the search's work handed on,
    /// right after what the search has reported so far; unless `last`, the
    /// search's own results after it follow it, from resume() on, which says
    /// whether the search walked everything before that part.
    virtual Segment* hand_on(bool last) = 0;
    virtual void resume(bool whole) = 0;
    /// Whether parts handed on are best near where the search is.
    virtual bool near() const = 0;
    /// Whether what the search reports now goes out as it comes: the part
    /// that the outputs wait for first.
    virtual bool at_head() const = 0;
    /// The search is done: `complete` when it walked the whole of its part.
    virtual void finish(bool complete) = 0;
};

/// What the searches of one run do with their results: list them in the
/// order of a single walk, or count them.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    /// The output of a search that fills `segment` (the first one for the
    /// search of the whole board), which is told through `wait` how each
    /// wait for room goes.
    virtual std::unique_ptr<SearchOutput> open(Segment* segment, RoomWait* wait) = 0;
    /// The part of a subtree that is not walked at all, as after a stop.
    virtual void leave_unwalked(Segment* segment) = 0;
    /// Whether one more search may start, handed on by a search that is
    /// `at_head` or not: whether the output waits for the searches and, as
    /// far as memory goes, has room for it.
    virtual bool room_for_more(bool at_head) const = 0;
    /// True once the searches are to end because of the output (a console
    /// gone).
    virtual bool ending() const = 0;
    /// Called on the main thread a few times a second while the run lasts;
    /// where a search on it knows where its first figure stands, `first`
    /// of `keys` (0 else).
    virtual void tick(int first = 0, int keys = 0) = 0;
};

}  // namespace chess
