#include "forecast/forecast.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

#include "board/block.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The decimal logarithm of a whole number in decimal, to a double's digits.
double log10_of_decimal(const std::string& digits) {
    constexpr std::size_t kept = 15;
    if (digits.empty() || digits == "0") return -std::numeric_limits<double>::infinity();
    const std::size_t head = std::min(digits.size(), kept);
    return std::log10(std::stod(digits.substr(0, head))) + static_cast<double>(digits.size() - head);
}

// Long enough for a walk to pass its first levels, short beside the probes.
constexpr std::chrono::milliseconds pace_time{20};

// Probes that reach no placement in their 0.1 s probe again for 0.2, 0.4,
// 0.8 and 1.6 s of their thread's time at the most.
constexpr int estimate_rounds = 5;

constexpr std::size_t stack_bytes = std::size_t{1} << 20;

// Where the probes tell nothing, a lower bound on the results still bounds
// the walk's time from below: no level it enters counts more than a result
// on each cell of the board, each for at most the eight members of its
// class of the board's symmetries (a half walked for two counts fewer).
void add_least_walk(Outlook& outlook, double levels_per_second, const Forecast::Setup& setup) {
    if (setup.least_results_log10 == -std::numeric_limits<double>::infinity() || setup.results_share < 1) return;
    constexpr double most_per_cell = 8;
    const double cells = std::max(1.0, static_cast<double>(setup.side) * setup.side);
    outlook.least_results_log10 = setup.least_results_log10;
    outlook.least_walk_log10 = setup.least_results_log10 - std::log10(most_per_cell * cells) -
                               std::log10(levels_per_second) -
                               std::log10(static_cast<double>(std::max(setup.threads, 1)));
}

}  // namespace

Outlook outlook_of(const WalkEstimate& estimate, double levels_per_second, const std::optional<std::string>& exact,
                   const Forecast::Setup& setup) {
    Outlook outlook;
    if (exact) {
        outlook.known = outlook.exact = true;
        outlook.results = *exact;
        outlook.results_log10 = log10_of_decimal(*exact);
    } else if (estimate.exact) {
        outlook.known = outlook.exact = true;
        outlook.results = std::to_string(static_cast<std::uint64_t>(std::llround(estimate.results.value())));
        outlook.results_log10 = estimate.results.log10();
    } else if (estimate.complete > 0) {
        // Probes that never reached a placement say nothing of how many
        // there are.
        outlook.known = true;
        outlook.results_log10 = estimate.results.log10();
    }
    if (setup.results_share < 1 && outlook.known) {
        outlook.exact = false;
        outlook.results_log10 += std::log10(setup.results_share);
    }
    // Nor do they say much of the levels: those they entered all led
    // nowhere.
    const bool probes_tell = estimate.exact || estimate.complete > 0;
    if (probes_tell && levels_per_second > 0 && !estimate.levels.is_zero())
        outlook.walk_seconds = setup.walk_share * std::exp(estimate.levels.ln() - std::log(levels_per_second) -
                                                           std::log(static_cast<double>(std::max(setup.threads, 1))));
    if (!probes_tell && levels_per_second > 0) add_least_walk(outlook, levels_per_second, setup);
    if (!setup.counting && outlook.known && outlook.results_log10 > -std::numeric_limits<double>::infinity())
        outlook.file_bytes_log10 = outlook.results_log10 + std::log10(static_cast<double>(block_bytes(setup.side)));
    return outlook;
}

Forecast::Forecast(const Setup& setup) : setup_(setup) {
    started_ = start_quiet_thread(thread_, entry, this, stack_bytes);
    if (started_) outlook_coming();
}

Forecast::~Forecast() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        given_up_.store(true, std::memory_order_relaxed);
    }
    ended_.notify_all();
    if (started_) ::pthread_join(thread_, nullptr);
}

// Memory that runs out for the probes, under a limit that the walk beside
// them has nearly filled, leaves the run without an outlook, and the walk
// as it is.
void* Forecast::entry(void* forecast) {
    try {
        static_cast<Forecast*>(forecast)->work();
    } catch (const std::bad_alloc&) {
        try {
            set_outlook({});
        } catch (const std::bad_alloc&) {}
    }
    return nullptr;
}

// Where the walk may take every processor, the forecast waits until it has
// lasted a second: a shorter run is not slowed by it.
bool Forecast::wait_for_spare_processor() {
    const auto processors = static_cast<int>(std::thread::hardware_concurrency());
    std::unique_lock lock(mutex_);
    if (processors <= setup_.busy_at_first) ended_.wait_for(lock, std::chrono::seconds{1}, [this] { return ending_; });
    return !ending_;
}

void Forecast::work() {
    if (!wait_for_spare_processor()) return;
    ProbeLimits limits;
    limits.given_up = &given_up_;
    limits.rounds = estimate_rounds;
    const WalkEstimate estimate = estimate_walk(setup_.search, setup_.side, setup_.amount, {}, limits, setup_.tables);
    if (estimate.stopped || given_up_.load(std::memory_order_relaxed)) return set_outlook({});
    const double pace = walk_pace(setup_.search, setup_.side, setup_.amount, pace_time, setup_.tables);
    std::optional<std::string> exact;
    if (setup_.count != nullptr && !estimate.exact) exact = setup_.count(setup_.side, setup_.amount, 1);
    set_outlook(stop_asked() ? Outlook{} : outlook_of(estimate, pace, exact, setup_));
}

}  // namespace chess
