#include "workers/policy.h"

#include <algorithm>

namespace chess {

namespace {

// A step of growth pays where it makes blocks come this much faster; one
// that makes them come slower than this is taken back.
constexpr double worth_growing = 1.15, worth_keeping = 0.9;

double per_second(std::uint64_t blocks, std::chrono::nanoseconds during) {
    return static_cast<double>(blocks) / std::max(std::chrono::duration<double>(during).count(), 1e-9);
}

}  // namespace

ListingPolicy::ListingPolicy(const Clock& clock, Rules rules)
    : clock_(clock), rules_(rules), started_at_(clock.now()) {}

ListingPolicy::Step ListingPolicy::step(std::uint64_t found, std::chrono::nanoseconds waited, int started) {
    if (rules_.jobs <= 1) return {};
    if (!workers_started_) return first_workers(found, waited);
    return grow(found, started);
}

// A first worker starts once the outputs have waited for the search long
// enough, and for a quarter of the time the listing has run at least: where
// the outputs are the limit they seldom wait, and the listing stays on one
// thread, which keeps up with them.
ListingPolicy::Step ListingPolicy::first_workers(std::uint64_t found, std::chrono::nanoseconds waited) {
    const auto now = clock_.now();
    if (rules_.workers_after.count() == 0) {  // every worker at once, with no growth
        workers_started_ = true;
        growth_.misses = 2;
        return {rules_.jobs - 1};
    }
    if (waited < rules_.workers_after || 4 * waited < now - started_at_) return {};
    workers_started_ = true;
    growth_ = {0, now, found, per_second(found, now - started_at_), 0};
    return {1};
}

// Once a step has run a while (a quarter of the listing's time, and 2 ms
// at least, short enough for a listing of a few dozen milliseconds to have
// its threads before it ends), as many workers again start, while the last
// step found blocks faster by 15 % at least, or while no block has come at
// all (more threads then walk more of the way to the first one). More
// threads cost each other time (the parts they take get smaller, the
// wakeups more): where a listing's writing or its walk's smallest parts are
// the limit, they would only slow it down. A step that did not pay is
// looked at once more before the growth ends, as a few milliseconds of a
// walk vary; one that made the listing slower (the parts' set-up
// outweighing what more threads give) is taken back: only as many workers
// as before it walk from then on.
ListingPolicy::Step ListingPolicy::grow(std::uint64_t found, int started) {
    const int most = rules_.jobs - 1;
    if (growth_.misses >= 2 || started >= most) return {0, walking_};
    const auto now = clock_.now();
    const auto step = now - growth_.since;
    if (step < std::max<std::chrono::nanoseconds>(2 * rules_.workers_after, (now - started_at_) / 4))
        return {0, walking_};
    const double rate = per_second(found - growth_.found, step);
    if (found > 0 && rate < worth_keeping * growth_.rate) {
        walking_ = growth_.workers;
        growth_.misses = 2;
        return {0, walking_};
    }
    const bool paid = found == 0 || rate >= worth_growing * growth_.rate;
    growth_ = {paid ? 0 : growth_.misses + 1, now, found, paid ? rate : growth_.rate, paid ? started : growth_.workers};
    return {paid ? std::min(started + 1, most - started) : 0, walking_};
}

}  // namespace chess
