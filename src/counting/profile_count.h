// The number of placements of figures that attack only cells close behind
// them in row-major order (kings, knights), by a dynamic program over the
// cells: its state is which of the last `window` cells hold a figure, with
// a count of the placements so far for each number of figures placed. The
// counts are kept modulo a few primes of 62 bits, enough of them that the
// true number, below their product, follows from its remainders.
#pragma once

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

/// The count modulo each prime.
struct Residues {
    std::vector<std::uint64_t> primes, values;
};

/// The placements of `amount` figures of the shape on an n x n board, 0 <=
/// amount; `room[i]` at least the most that fit on the cells i .. n^2 - 1 of
/// the empty board (n^2 + 1 entries; a half turn makes it a bound of the
/// first n^2 - i cells too), and the count below 2^bits. Nothing when the
/// table would take more than `most_entries` counts, or once a stop signal
/// has come.
std::optional<Residues> profile_count(const ProfileShape& shape, int n, int amount, const std::vector<int>& room,
                                      int bits, std::size_t most_entries);

/// The first `count` primes below 2^62, from the largest down.
std::vector<std::uint64_t> large_primes(int count);

}  // namespace chess
