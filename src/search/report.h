// How every search hands on a complete placement.
#pragma once

#include "board/output.h"
#include "search/levels.h"

namespace chess {

inline void report_complete_placement() {
    count_result();
    report_placement();
}

}  // namespace chess
