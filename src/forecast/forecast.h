// What a run of the placing comes to, worked out beside its walk for the
// progress line: its results, exactly where a method gives them without a
// walk, else estimated by probes down the walk's tree (estimate/estimate.h),
// and about how long the walk takes at the pace of the kind's search.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include <pthread.h>

#include "estimate/estimate.h"
#include "outputs/progress.h"

namespace chess {

class Forecast {
public:
    struct Setup {
        ProbedSearch search{};
        int side = 0, amount = 0;
        const SideTables* tables = nullptr;  // the run's, only read; they outlive the forecast
        bool counting = false;               // a count, which writes no results file
        // The count where a method gives it without a walk, and soon;
        // nullptr: none.
        std::optional<std::string> (*count)(int n, int amount, int jobs) = nullptr;
        int threads = 1;        // the walk's at the most
        int busy_at_first = 1;  // the threads the walk keeps busy from its start
        // What the run walks of the whole walk (a part of a count, a half
        // that counts for both), and of its results.
        double walk_share = 1, results_share = 1;
        // The decimal logarithm of a sound lower bound on the results of the
        // whole walk, where one is known; -infinity: none.
        double least_results_log10 = -std::numeric_limits<double>::infinity();
    };

    /// Works the outlook out on a thread of its own, with every signal
    /// blocked: at once where a processor is spare for it, else once the
    /// walk has run a second; and hands it to the outputs (set_outlook()).
    /// Where the thread cannot start, there is no outlook.
    explicit Forecast(const Setup& setup);
    Forecast(const Forecast&) = delete;
    Forecast& operator=(const Forecast&) = delete;
    /// Waits for the thread, outside every lock. A stop signal ends its probes
    /// and counts at once; else it ends within its probes' time, or the
    /// count's where it is still counting.
    ~Forecast();

private:
    static void* entry(void* forecast);
    void work();
    bool wait_for_spare_processor();

    Setup setup_;
    pthread_t thread_{};
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;                // the run is over: the forecast no longer matters
    std::atomic<bool> given_up_{false};  // the same, for the probes
};

/// The outlook that an estimate gives, with the walk's pace on one thread
/// (levels a second, 0: not known) and the exact count where there is one
/// (in decimal), for the run `setup` describes.
Outlook outlook_of(const WalkEstimate& estimate, double levels_per_second, const std::optional<std::string>& exact,
                   const Forecast::Setup& setup);

}  // namespace chess
