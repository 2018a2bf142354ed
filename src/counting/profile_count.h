// The number of placements of figures that attack only cells close behind
// them in row-major order (kings, knights), by a dynamic program over the
// cells: its state is which of the last `window` cells hold a figure, with
// a count of the placements so far for each number of figures placed that
// can still make up the amount. A first walk of the states alone finds how
// large the table grows, so that as many primes as fit are counted side
// by side, each thread's in a table of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace chess {

/// The cells behind a figure on (row, column) that it attacks, as bits of
/// the window: bit j stands for the cell j + 1 places before it.
/// Beyond `most_states` states a cell, the walk is the quicker count.
struct ProfileShape {
    int window;  // cells behind a figure that it may attack, at most 63
    std::uint64_t (*attacked_behind)(int n, int row, int column);
    std::size_t most_states;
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

/// How large a table of counts grows.
struct ProfilePlan {
    std::vector<std::size_t> states;  // after each cell (n^2 + 1 entries)
    // At the most, the table of two cells side by side: its states, and
    // its counts for each prime.
    std::uint64_t state_bytes = 0, count_bytes = 0;
    bool whole = true;     // false: the walk of the states stopped, the table needing far
                           // more than the budget, and the bytes are only what it needs at least
    bool crowded = false;  // the walk of the states stopped past the shape's most states
};

/// The plan of the count, from a walk of the states alone, each with the
/// numbers of figures its counts will have (those that can still make up
/// the amount); that walk stops where the table would need a few times
/// `budget` bytes for one prime, or has more states than the shape's
/// most. Nothing once a stop signal has come.
std::optional<ProfilePlan> plan_profile(const ProfileCount& count, std::uint64_t budget);

/// The count modulo each of `primes`, below 2^62, in one table that `plan`
/// sizes; nothing once a stop signal has come or `given_up` is set. Each
/// cell done adds one to `cells`, where given. Throws std::bad_alloc where
/// its memory cannot be had.
std::optional<std::vector<std::uint64_t>> profile_count(const ProfileCount& count, const ProfilePlan& plan,
                                                        const std::vector<std::uint64_t>& primes,
                                                        const std::atomic<bool>& given_up,
                                                        std::atomic<std::uint64_t>* cells = nullptr);

}  // namespace chess
