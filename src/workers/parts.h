// A count cut into parts that machines of their own can count: the same
// parts on every machine and for any number of threads, so that the parts'
// counts add up to the whole.
#pragma once

#include <vector>

#include "search/task.h"
#include "workers/parallel_search.h"
#include "workers/work.h"

namespace chess {

/// Which part of a count: part `index` (from 1) of `count`.
struct Part {
    int index = 1;
    int count = 1;
};

/// The subtrees of part `part` of the search `place` for `amount` figures on
/// boards of side `side`: every placement of the first d figures (for the
/// smallest d that gives at least `pieces` subtrees, and at most amount - 1
/// figures), taken in the search's order and dealt to the parts in turn.
/// Each placement extends the figures of exactly one of them. The parts of
/// a count are the same on every machine and for any --jobs: there `pieces`
/// is pieces_per_part a part.
std::vector<Job> jobs_of_part(PlaceFigures place, int side, int amount, const SideTables& tables, Part part,
                              std::size_t pieces);

inline constexpr int pieces_per_part = 64;

/// Of `jobs`, the placements whose first figure stands on the left half of
/// a board of even side n: each job whose first figure stands there, and
/// for a job with none standing, its first figure on the left half of each
/// row.
std::vector<Job> left_half(std::vector<Job> jobs, int n);

}  // namespace chess
