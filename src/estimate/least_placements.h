// Sound lower bounds on the placements of a kind, from families of
// placements easy to count: where probes down a walk reach no placement,
// these still say how large the walk is at the least.
#pragma once

namespace chess {

/// The decimal logarithm of a lower bound on the placements of `amount`
/// kings on a board of side `side` (even), none attacking another;
/// -infinity where there is none (more kings than fit).
double least_kings_log10(int side, int amount);

/// The same for knights.
double least_knights_log10(int side, int amount);

}  // namespace chess
