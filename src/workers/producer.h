// A walk cut ahead into parts: the placements of its first few figures, in
// the search's order, each the prefix of a part.
#pragma once

#include <cstddef>
#include <functional>

#include "workers/part.h"

namespace chess {

/// What the producer's walks look at: the walk, the board it cuts on (empty,
/// of the side), and a splitter for the walks to look at now and then, if
/// any (it takes nothing).
struct Cutting {
    PartsOf parts;
    Position* board = nullptr;
    Splitter* looks = nullptr;
};

/// The number of figures to cut at: the fewest from 1, and at most
/// amount - 1, whose placements number `enough` or more (counted by walks
/// cut there, ended once they have found that many); 0, the whole walk as
/// one part, where the amount is 1 or less. The same on every machine and
/// for every number of threads.
int cut_depth(const Cutting& cutting, std::size_t enough);

/// Hands each placement of the first `depth` figures (or for 0 the whole
/// walk) to `take`, as a part, with its place in the search's order, from 0;
/// the walk ends early once `take` returns false. Each placement of the
/// whole walk extends exactly one of these parts.
void cut_ahead(const Cutting& cutting, int depth, const std::function<bool(Part, std::size_t)>& take);

}  // namespace chess
