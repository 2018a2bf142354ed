// Where a search hands each complete placement it finds.
#pragma once

#include "board/position.h"

namespace chess {

class Reporter {
public:
    virtual ~Reporter() = default;

    /// One complete placement, its figures standing on `board`. False asks
    /// the search to end at once, as after a stop signal.
    virtual bool report(Position& board) = 0;

protected:
    Reporter() = default;
    Reporter(const Reporter&) = default;
    Reporter& operator=(const Reporter&) = default;
};

}  // namespace chess
