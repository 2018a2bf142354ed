// A count of queens by a bare walk: one word of bits per line set, no
// result text, the placements counted where they are found rather than
// handed on one by one. It walks exactly the placements the queens' search
// would list, so a count by it is that search's count.
#pragma once

#include "search/task.h"

namespace chess {

/// The queens' search for counting (search/search.h: place_queens): every
/// placement of the task's amount that extends the queens standing on its
/// board by later ones, the first of them with its key in the task's keys,
/// handed to the reporter as counts (Reporter::report_count()). On boards
/// wider than a word, place_queens() itself.
SearchCounts count_queens(const Task& task);

}  // namespace chess
