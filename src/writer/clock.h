// Where the listing's decisions that depend on time read it: the steady
// clock, or a test's, which the test moves on by hand.
#pragma once

#include <chrono>

namespace chess {

class Clock {
public:
    virtual ~Clock() = default;
    /// The time since some fixed start, never going back.
    virtual std::chrono::nanoseconds now() const = 0;
};

/// The steady clock of the machine.
const Clock& steady_clock();

}  // namespace chess
