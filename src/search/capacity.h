// Upper bounds on how many more figures can still stand in what is left of
// a search's walk. A level returns at once when it needs more than that, so
// no subtree that cannot hold a result is entered; the bounds never
// undercount, so no result is lost and the order is untouched.
#pragma once

#include <vector>

namespace chess {

/// For each cell index i = row * SIZE + column, and for SIZE * SIZE: the
/// most mutually non-attacking kings (knights) on the cells i .. SIZE^2 - 1
/// of an empty board, or a bound above it. Never rises with i.
std::vector<int> king_table();
std::vector<int> knight_table();

/// At least the most kings that can still be added on the cells from (row, column) on,
/// in row-major order, of the current board; `table` is king_table().
int king_capacity(int row, int column, const std::vector<int>& table);

}  // namespace chess
