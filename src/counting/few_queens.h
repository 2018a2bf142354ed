// Two and three queens counted from the lengths of the board's lines, with
// no walk: what --count answers at once for them on any board.
#pragma once

#include <optional>
#include <string>

namespace chess {

/// The number of placements of `amount` queens on an n x n board, in
/// decimal, for an amount of 2 or 3 (and 0 for none or fewer, which the
/// queens' search never reports); nothing for any other amount, which the
/// walk counts.
std::optional<std::string> count_few_queens(int n, int amount, int jobs = 0);

/// The number of classes of those placements that the board's eight
/// symmetries map onto each other, by Burnside's lemma: the mean over the
/// symmetries of the placements each keeps; nothing where the placements
/// are not counted so.
std::optional<std::string> count_few_queen_classes(int n, int amount, int jobs = 0);

}  // namespace chess
