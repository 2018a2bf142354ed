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

/// A kind's search: every placement that extends the figures standing.
using PlaceFigures = SearchCounts (*)(const Task&);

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

/// `place` with the task reporting only the first members of the classes
/// of the board's symmetries, once or weighed (Task::members).
template <PlaceFigures place, ClassMembers members>
SearchCounts place_of_classes(const Task& task) {
    Task of_classes = task;
    of_classes.members = members;
    return place(of_classes);
}

/// Where a cell (row * side + column) stands in the order of the searches'
/// keys (Task::keys), and how many keys a board of side `side` has: the
/// cells themselves for the searches by rows and by cells; for bishops, the
/// cell's anti-diagonal and its place on that diagonal's walk.
int cell_key(int cell, int side);
int cell_keys(int side);
int bishop_key(int cell, int side);
int bishop_keys(int side);

/// Whether the keys from `key` on of an empty board of side `side` may hold
/// `needed` more figures of the kind: never false where they fit. Kings and
/// knights read the room of the side's tables (everything where they are
/// not built), queens and rooks take one figure a row, bishops one an
/// anti-diagonal.
bool kings_may_hold(const SideTables& tables, int side, int key, int needed);
bool knights_may_hold(const SideTables& tables, int side, int key, int needed);
bool rows_may_hold(const SideTables& tables, int side, int key, int needed);
bool diagonals_may_hold(const SideTables& tables, int side, int key, int needed);

/// Builds into `tables` what the kings' or knights' searches of side `side`
/// read, so that every worker shares it.
void prepare_kings(SideTables& tables, int side);
void prepare_knights(SideTables& tables, int side);

}  // namespace chess
