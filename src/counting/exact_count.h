// Counts of placements that need no walk: what --count answers at once for
// kings, knights, rooks and bishops, numbers of any size included. Each is
// the number of blocks the listing of the same answers would show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace chess {

/// The number of placements of `amount` kings (knights) on an n x n board, in
/// decimal; nothing where the table of the count would not fit the memory
/// the machine has for it, or where the program is built without GNU MP.
/// The table's primes are counted on up to `jobs` threads (0: as many as the
/// processors).
/// The most kings that fit on an even board are counted by the 2 x 2
/// squares that each holds one of them (counting/kings_tiling.h), other
/// amounts by the table over the cells (counting/profile_count.h).
std::optional<std::string> count_kings(int n, int amount, int jobs = 0);
std::optional<std::string> count_knights(int n, int amount, int jobs = 0);

/// Kings by the table over the cells, whatever the amount.
std::optional<std::string> count_kings_by_cells(int n, int amount, int jobs = 0);

/// The same for rooks and bishops, which always answer (but without GNU MP).
std::optional<std::string> count_rooks(int n, int amount, int jobs = 0);
std::optional<std::string> count_bishops(int n, int amount, int jobs = 0);

/// The number of classes of placements of `amount` rooks on an n x n board
/// that the board's eight symmetries map onto each other (search/classes.h),
/// by Burnside's lemma: the mean over the symmetries of the placements each
/// keeps, every one of them counted by a formula; nothing without GNU MP.
std::optional<std::string> count_rook_classes(int n, int amount, int jobs = 0);

/// Whether the exact counts are built in.
bool exact_counts_built();

}  // namespace chess
