// The most kings that fit on an even board, n^2 / 4 of them on n x n,
// counted by their structure rather than cell by cell: what --count
// answers at once for them on boards far beyond the reach of the kings'
// table over the cells.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace chess {

/// The bytes the count of one prime takes on a board of side n (even, at
/// least 2); the largest number where no memory would hold it.
std::uint64_t kings_tiling_bytes(int n);

/// Bits enough for the number of placements of n^2 / 4 kings on n x n.
int kings_tiling_bits(int n);

/// That number modulo `prime` (below 2^62), for an even side n >= 2 whose
/// table kings_tiling_bytes() gives; nothing once a stop signal has come
/// or `given_up` is set. Throws std::bad_alloc where its memory cannot be
/// had.
std::optional<std::uint64_t> kings_tiling_count(int n, std::uint64_t prime, const std::atomic<bool>& given_up,
                                                std::atomic<std::uint64_t>* rows = nullptr);

/// The steps of such a count for one prime, its rows and their meeting:
/// what it adds to `rows` in all.
int kings_tiling_rows(int n);

}  // namespace chess
