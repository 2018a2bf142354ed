// What a search is handed, and what it gives back.
#pragma once

#include <cstdint>

#include "board/reporter.h"

namespace chess {

/// A search's task: every placement of `amount` figures on the board of side
/// `side` (built by null_board() for that side), each handed to `reporter`.
struct Task {
    int side;
    int amount;
    Reporter& reporter;
};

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
