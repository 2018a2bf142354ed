// The search signature: how many search levels a search entered. The test
// build counts them, so that a bound that weakens shows as a changed
// number; the program's build counts nothing and pays nothing.
#pragma once

#include <cstdint>

namespace chess {

#ifdef CHESS_COUNT_LEVELS
inline std::uint64_t levels_entered = 0;
inline void count_level() { ++levels_entered; }
#else
inline void count_level() {}
#endif

}  // namespace chess
