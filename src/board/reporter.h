// Where a search hands each complete placement it finds.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace chess {

class Reporter {
public:
    virtual ~Reporter() = default;

    /// One complete placement, its figures standing on `board`. False asks
    /// the search to end at once, as after a stop signal.
    virtual bool report(Position& board) = 0;

    /// `placements` complete placements at once, from a walk that counts
    /// them without a board; only a reporter that counts takes them.
    virtual void report_count(std::uint64_t /*placements*/) {}

protected:
    Reporter() = default;
    Reporter(const Reporter&) = default;
    Reporter& operator=(const Reporter&) = default;
};

}  // namespace chess
