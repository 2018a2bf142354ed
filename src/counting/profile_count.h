// The number of placements of figures that attack only cells close behind
// them in row-major order (kings, knights), by a dynamic program over the
// cells: its state is which of the last `window` cells hold a figure, with
// a count of the placements so far for each number of figures placed that
// can still make up the amount. Each prime's counts are a table of their
// own: a first walk of the states alone finds how large each table grows,
// so that as many primes as fit are counted side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace chess {

/// The cells behind a figure on (row, column) that it attacks, as bits of
/// the window: bit j stands for the cell j + 1 places before it.
struct ProfileShape {
    int window;  // cells behind a figure that it may attack, at most 63
    std::uint64_t (*attacked_behind)(int n, int row, int column);
};

/// The placements asked for: `amount` figures of the shape on an n x n
/// board, 1 <= amount; `room[i]` at least the most that fit on the cells
/// i .. n^2 - 1 of the empty board (n^2 + 1 entries; a half turn makes it a
/// bound of the first n^2 - i cells too).
struct ProfileCount {
    ProfileShape shape;
    int n, amount;
    const std::vector<int>& room;
};

/// How large one prime's table grows.
struct ProfilePlan {
    std::vector<std::size_t> states;  // after each cell (n^2 + 1 entries)
    std::uint64_t bytes = 0;          // at the most, the table of two cells side by side
    bool whole = true;                // false: the walk of the states stopped, the table
                                      // needing far more than the budget, and `bytes` is
                                      // only what it needs at least
};

/// The plan of the count, from a walk of the states alone, each with the
/// most figures any placement through it holds (the fewest being those of
/// its window); that walk stops where the table would need a few times
/// `budget` bytes. Nothing once a stop signal has come.
std::optional<ProfilePlan> plan_profile(const ProfileCount& count, std::uint64_t budget);

/// The count modulo `prime`, below 2^62, by the table `plan` sizes; nothing
/// once a stop signal has come or `given_up` is set. Throws std::bad_alloc
/// where its memory cannot be had.
std::optional<std::uint64_t> profile_count(const ProfileCount& count, const ProfilePlan& plan, std::uint64_t prime,
                                           const std::atomic<bool>& given_up);

}  // namespace chess
