// The search signature: how many search levels a search entered, and how
// many of those led to no result at all. The test build counts them, so
// that a bound that weakens shows as a changed number; the program's build
// counts nothing and pays nothing.
#pragma once

#include <cstdint>

namespace chess {

#ifdef CHESS_COUNT_LEVELS
inline std::uint64_t levels_entered = 0;
inline std::uint64_t barren_levels = 0;  // walked, but no result below them
inline std::uint64_t results_reached = 0;
inline void count_level() { ++levels_entered; }
inline void count_result() { ++results_reached; }

/// Taken when a level starts walking; told when it is done.
struct LevelWatch {
    std::uint64_t results_at_start = results_reached;
    void done() const {
        if (results_reached == results_at_start) ++barren_levels;
    }
};
#else
inline void count_level() {}
inline void count_result() {}
struct LevelWatch {
    void done() const {}
};
#endif

}  // namespace chess
