// The decisions of a listing that depend on time, in one place, read off a
// clock it is given: when the first worker starts, how many more start,
// when a step is taken back, and when the outputs, waiting for the part at
// the head, take the chunk it is filling before it is full. A test drives
// it with a clock of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

#include "writer/clock.h"

namespace chess {

class ListingPolicy {
public:
    struct Rules {
        int jobs = 1;  // threads that search at most, the main one included
        // How long the outputs wait for the search before the first worker
        // starts, if that is a fair share of the time the listing has run;
        // 0: every worker starts at once.
        std::chrono::nanoseconds workers_after = std::chrono::milliseconds(1);
        // How long the outputs wait for the head before it hands over the
        // chunk it is filling; 0: each block goes out at once (a terminal).
        std::chrono::nanoseconds partial_after = std::chrono::microseconds(200);
    };

    /// What the main thread is to do now: start `start` more workers, and
    /// let at most `walking` of all the workers walk parts.
    struct Step {
        int start = 0;
        int walking = std::numeric_limits<int>::max();
        bool operator==(const Step&) const = default;
    };

    ListingPolicy(const Clock& clock, Rules rules);

    /// Told, now and then, the blocks the searches have found so far, how
    /// long the outputs have waited for them all told, and the workers
    /// started so far (fewer than asked for where threads cannot start).
    Step step(std::uint64_t found, std::chrono::nanoseconds waited, int started);

    /// Whether the part at the head hands over the chunk it is filling,
    /// the outputs having waited `waiting` for it now (0: they do not).
    bool hands_over_partial(std::chrono::nanoseconds waiting) const {
        return waiting.count() > 0 && waiting >= rules_.partial_after;
    }
    /// Whether that is asked at every block the head finds, rather than now
    /// and then as it walks: where a block goes out at once, with no clock
    /// to read. Asked of every block with a delay, a listing whose outputs
    /// wait for it would wake them for every few blocks.
    bool asks_at_every_block() const { return rules_.partial_after.count() == 0; }

    const Clock& clock() const { return clock_; }

private:
    Step first_workers(std::uint64_t found, std::chrono::nanoseconds waited);
    Step grow(std::uint64_t found, int started);

    const Clock& clock_;
    Rules rules_;
    std::chrono::nanoseconds started_at_;
    bool workers_started_ = false;
    int walking_ = std::numeric_limits<int>::max();
    // The growth in steps, each judged by the rate of blocks found since
    // the one before.
    struct Growth {
        int misses = 0;                    // steps in a row that did not pay
        std::chrono::nanoseconds since{};  // the last step
        std::uint64_t found = 0;           // blocks found by then
        double rate = 0;                   // blocks a second before it
        int workers = 0;                   // the workers started before it
    } growth_;
};

}  // namespace chess
