// A part of a walk: what one worker walks at a time. Every placement that
// extends a prefix of figures by a next figure with its key in a range, and
// any figures after it. Parts follow one another in the searches' order of
// keys, so the parts of a listing, put out one after the other, are its
// single walk.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/task.h"

namespace chess {

struct Part {
    /// Figures, as cells in key order, of which the first `prefix` make
    /// the part's prefix: the parts handed on from one walk share them.
    std::shared_ptr<const std::vector<int>> figures;
    int prefix = 0;
    /// The keys of the figure after the prefix.
    KeyRange keys{};

    /// Every placement that extends `cells` (in key order).
    static Part extending(std::vector<int> cells, KeyRange keys = {});
    int cell(int i) const { return (*figures)[static_cast<std::size_t>(i)]; }
};

/// How a kind's search walks parts: the search (every placement that
/// extends the figures standing, the first with its key in the task's
/// range), where a cell stands in its order of keys, and how many keys a
/// board has.
struct Walker {
    SearchCounts (*place)(const Task& task);
    int (*key_of)(int cell, int side);
    int (*keys_of)(int side);
    bool (*may_hold)(const SideTables& tables, int side, int key, int needed);
};

/// What every part of one walk shares: how it is walked, the board's side,
/// the amount of figures and the side's tables.
struct PartsOf {
    Walker walker;
    int side = 0, amount = 0;
    const SideTables* tables = nullptr;
};

/// Of the placements of `part`, on a board of even side n, those whose
/// first figure stands on the left half of the board: the part, or none;
/// for the whole walk, its first figure on the left half of each row.
std::vector<Part> left_half(Part part, int n);

/// One part walked on one board. What it has not walked yet may be handed
/// on while it walks (hand_on()); the walk then keeps only what extends the
/// figures it stands on now.
class PartWalk {
public:
    PartWalk(const PartsOf& parts, const Part& part);

    /// Walks the part with `task`, whose board is empty and is again when
    /// this returns.
    SearchCounts walk(Task task);

    /// The parts that follow every placement that extends `through`, the
    /// figures standing down to one level of the walk (cells, any order), up
    /// to the end of what the walk still covers: for each of those figures,
    /// from the last one up, every placement with the figures before it
    /// standing and this one at a later key, but where the room of the
    /// board left says it holds none. In order, the first the nearest. From
    /// now on the walk covers only what extends `through`.
    std::vector<Part> hand_on(std::vector<int> through);

private:
    const PartsOf& parts_;
    const Part& part_;
    int covers_ = 0;          // what the walk covers: placements that extend this many figures standing
    KeyRange covers_keys_{};  // ... the next one's key in this range
};

}  // namespace chess
