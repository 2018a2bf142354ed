/*
 * Each function runs one kind's search with the same SIZE, quantity and reporter, returns when
 * that search does, and drops the SearchCounts it gives back.
 */
#include "board/result.h"
#include "board/state.h"
#include "search/search.h"

namespace chess {

void start_queens() { place_queens({SIZE, quantity, results_to_outputs}); }
void start_rooks() { place_rooks({SIZE, quantity, results_to_outputs}); }
void start_bishops() { place_bishops({SIZE, quantity, results_to_outputs}); }
void start_kings() { place_kings({SIZE, quantity, results_to_outputs}); }
void start_knights() { place_knights({SIZE, quantity, results_to_outputs}); }

}  // namespace chess
