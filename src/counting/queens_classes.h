// n queens on an n x n board counted by the board's eight symmetries: the
// queens of the four edge lines (the first and last row and column) are
// placed ahead, one of each class of those edges under the rotations and
// reflections is walked on, and its count weighs as many times as its class
// has members. Each such edge is a piece of the count; the list of pieces is
// the same on every machine, so that a share of them is a part of the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace chess {

/// The placements counted, and of those the classes that the eight
/// symmetries of the square map onto each other.
struct QueensCount {
    std::uint64_t total = 0;
    std::uint64_t classes = 0;
    bool whole = false;  // false: cut short by a stop, the counts so far
};

/// Which pieces to count: those whose place in the list, from 0, is
/// index - 1 modulo count.
struct PieceShare {
    int index = 1;
    int count = 1;
};

/// Sides that count_queens_by_classes() counts: both diagonals of the board
/// fit in a word.
inline constexpr int least_side_by_classes = 1;
inline constexpr int largest_side_by_classes = 32;

/// How a piece's completions are counted: by joining the placements of the
/// upper and the lower half of its rows where they fit in memory, else by
/// walking its rows; always by the walk; or (for tests) by joins whose
/// memory is so small that they are split, walked and paired a share at a
/// time on small boards too, their pairs counted without the processor's
/// wide vectors; or as the fastest does, the pairs counted by vectors of
/// no more than four words (for tests, where the processor has wider ones).
/// All give the same counts.
enum class QueensWay { fastest, walked, small_shares, four_wide };

/// The pieces of the count on a board of `side`.
std::size_t queens_pieces(int side);

/// The n queens on an n x n board (n = `side`) counted on `jobs` threads
/// (at least one) beside the calling thread, which only waits and calls
/// `tick` now and then with the placements counted so far; where no thread
/// starts, the calling thread counts. A stop signal (signals/stop.h) ends it
/// within a few milliseconds, with what is counted so far.
QueensCount count_queens_by_classes(int side, int jobs, PieceShare share = {},
                                    const std::function<void(std::uint64_t)>& tick = {},
                                    QueensWay way = QueensWay::fastest);

}  // namespace chess
