// Action 2, the placing of figures: every placement of the amount asked for
// on the whole board, listed as result blocks or only counted.
#pragma once

#include "search/task.h"

namespace chess {

/// What action 2 does with the placements it finds.
enum class Placements {
    list,   // each as a block on the console and in the results file
    count,  // only their number, "Placements: N", on the console
};

/// Runs `place` on the board of side SIZE for `quantity` figures, doing
/// with each placement what `placements` says, with the progress line kept
/// while it runs. A stop signal ends the run from here (end_if_asked()).
void place_figures(SearchCounts (*place)(const Task&), Placements placements);

}  // namespace chess
