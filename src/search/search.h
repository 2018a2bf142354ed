// The placement searches. Each finds every placement of exactly the task's
// amount of mutually non-attacking figures of its kind on the board, once
// each, hands each one to the task's reporter, and returns its counts. When
// a search returns, the board is as it was before, empty for a whole-board
// search.
//
// No figures at all make one placement, the empty board, and kings and
// knights report it: their search reports a placement on entry to the level
// after its last figure, the first level for none. The searches by lines
// (queens, rooks, bishops) report a placement at the level that places its
// last figure, so for no figures they report nothing.
#pragma once

#include "search/task.h"

namespace chess {

/// Queens or rooks: places one figure in `row` (depth figures stand above it)
/// and leaves the later rows to deeper levels.
SearchCounts queen(const Task& task, int row, int depth);
SearchCounts rook(const Task& task, int row, int depth);

/// Bishops: places one bishop on anti-diagonal `diagonal` (depth bishops
/// stand on lower ones) and leaves the later anti-diagonals to deeper levels.
SearchCounts bishop(const Task& task, int diagonal, int depth);

/// Kings or knights: `depth` figures stand before (row, column) in row-major
/// order (a king may stand on it); places figures on the cells from there on.
SearchCounts king(const Task& task, int depth, int row, int column);
SearchCounts knight(const Task& task, int depth, int row, int column);

/// Every placement that extends the figures standing on the task's board
/// by figures after them in the search's order: on the empty board, what the
/// levels above cover when started on every row (anti-diagonal) in turn, or
/// on the first cell. The figures standing must not attack each other.
SearchCounts place_queens(const Task& task);
SearchCounts place_rooks(const Task& task);
SearchCounts place_bishops(const Task& task);
SearchCounts place_kings(const Task& task);
SearchCounts place_knights(const Task& task);

/// Builds into `tables` what the kings' or knights' searches of side `side`
/// read, so that every worker shares it.
void prepare_kings(SideTables& tables, int side);
void prepare_knights(SideTables& tables, int side);

}  // namespace chess
