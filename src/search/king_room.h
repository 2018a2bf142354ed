// The room for kings: at least the most kings that can still stand on what
// is left of a search's walk. A level returns at once when it needs more
// than that, so no subtree that cannot hold a result is entered; the room
// never undercounts, so no result is lost and the order is untouched.
#pragma once

#include <vector>

namespace chess {

/// For each cell index i = row * n + column of a board of side n, and for
/// n * n: at least the most mutually non-attacking kings on the cells
/// i .. n^2 - 1 of an empty board. Never rises with i.
std::vector<int> king_room_table(int n);

/// At least the most kings that can still be added on the cells from
/// (row, column) on, in row-major order, of the current board of side n;
/// `table` is king_room_table(n).
int king_room(int n, int row, int column, const std::vector<int>& table);

}  // namespace chess
