// The placement searches. Each finds every placement of exactly `quantity`
// mutually non-attacking figures of its kind on the board, once each, and
// hands each one to report_placement(). When a search start returns, the
// board is empty again.
#pragma once

#include <cstdint>

namespace chess {

/// Levels the searches have entered since the program started: a measure of
/// how much their bounds prune.
inline std::uint64_t levels_entered = 0;

/// Queens or rooks: places one figure in `row` (depth figures stand above it)
/// and leaves the later rows to deeper calls.
void queen(int row, int depth);
void rook(int row, int depth);

/// Bishops: places one bishop on anti-diagonal `diagonal` (depth bishops
/// stand on lower ones) and leaves the later anti-diagonals to deeper calls.
void bishop(int diagonal, int depth);

/// Kings or knights: `depth` figures stand before (row, column) in row-major
/// order (a king may stand on it); places figures on the cells from there on.
void king(int depth, int row, int column);
void knight(int depth, int row, int column);

/// The search starts, one per kind: every call that covers the whole board.
void start_queens();
void start_rooks();
void start_bishops();
void start_kings();
void start_knights();

}  // namespace chess
