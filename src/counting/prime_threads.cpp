#include "counting/prime_threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <string>

#include "counting/memory_budget.h"
#include "outputs/output.h"
#include "outputs/progress.h"
#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

// The primes shared out, and what their counts came to.
struct PrimeWork {
    PrimeWork(const std::vector<u64>& primes_to_count, std::size_t group_size, const PrimeCount& count_group)
        : primes(primes_to_count), group(group_size), count(count_group), values(primes_to_count.size()) {}

    // Takes groups of primes until there are none left or one has given
    // up. A failure ends this thread's share and gives the others up.
    void take_primes() {
        for (std::size_t first = next.fetch_add(group); first < primes.size() && !given_up;
             first = next.fetch_add(group)) {
            std::optional<std::vector<u64>> residues;
            try {
                const std::vector<u64> taken(
                    primes.begin() + static_cast<std::ptrdiff_t>(first),
                    primes.begin() + static_cast<std::ptrdiff_t>(std::min(first + group, primes.size())));
                residues = count(taken, given_up, steps);
            } catch (const std::bad_alloc&) {}
            if (!residues) {
                given_up = true;
                return;
            }
            std::copy(residues->begin(), residues->end(), values.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }

    static void* thread_body(void* work) {
        auto& shared = *static_cast<PrimeWork*>(work);
        shared.take_primes();
        const std::lock_guard lock(shared.mutex);
        ++shared.finished;
        shared.one_finished.notify_one();
        return nullptr;
    }

    // Until `threads` threads have finished. A wait that times out now and
    // then: a sanitizer that holds a signal back from a thread runs its
    // handler as the thread comes out of such a call.
    void wait_for(int threads, u64 steps_in_all) {
        std::unique_lock lock(mutex);
        while (finished < threads) {
            one_finished.wait_for(lock, std::chrono::milliseconds(50));
            if (steps_in_all == 0) continue;
            lock.unlock();
            table_steps_so_far(steps.load(std::memory_order_relaxed), steps_in_all);
            lock.lock();
        }
    }

    const std::vector<u64>& primes;
    const std::size_t group;
    const PrimeCount& count;
    std::vector<u64> values;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> given_up{false};
    std::atomic<u64> steps{0};
    std::mutex mutex;
    std::condition_variable one_finished;
    int finished = 0;  // threads, under the mutex
};

// Bytes in MiB, rounded up.
std::string mebibytes(u64 bytes) { return grouped((bytes + (u64{1} << 20) - 1) >> 20); }

}  // namespace

// In 128 bits, as a table too large for any memory may be asked about.
PrimeShare share_primes(int primes, int processors, u64 shared, u64 each, u64 budget) {
    const auto table = [shared, each](int group) {
        return static_cast<u128>(shared) + static_cast<u128>(each) * static_cast<u128>(group);
    };
    for (int threads = std::min(primes, processors); threads >= 1; --threads)
        for (int group = (primes + threads - 1) / threads; group >= 1; --group)
            if ((table(group) + table_thread_bytes) * static_cast<u128>(threads) <= budget) return {threads, group};
    for (int group = primes; group >= 1; --group)
        if (table(group) <= budget) return {1, group, true};
    return {};
}

// The calling thread only waits, as long as any thread could be started:
// a stop signal comes to it, and its handler runs there soon, even under a
// sanitizer that holds signals back from a thread that only computes.
std::optional<Residues> count_each_prime(const std::vector<u64>& primes, PrimeShare share, const PrimeCount& count,
                                         u64 steps) {
    PrimeWork work(primes, static_cast<std::size_t>(std::max(share.group, 1)), count);
    std::vector<pthread_t> started;
    try {
        started.reserve(static_cast<std::size_t>(std::max(share.threads, 0)));
    } catch (const std::bad_alloc&) {
        share.threads = 0;
    }
    for (int i = 0; i < share.threads && !share.calling; ++i) {
        pthread_t thread{};
        if (!start_quiet_thread(thread, &PrimeWork::thread_body, &work, table_thread_stack_bytes)) break;
        started.push_back(thread);
    }
    // Counted on this thread, the table's steps still show.
    if (steps > 0) table_steps_from(&work.steps, steps);
    if (started.empty()) work.take_primes();
    work.wait_for(static_cast<int>(started.size()), steps);
    table_steps_from(nullptr, 0);
    for (const pthread_t thread : started) ::pthread_join(thread, nullptr);
    if (work.given_up) return std::nullopt;
    return Residues{primes, std::move(work.values)};
}

void tell_table_too_large(u64 needed, u64 free, bool whole) {
    if (::isatty(STDERR_FILENO) != 1) return;
    tell_error("the count's table would need " + std::string(whole ? "about " : "more than ") + mebibytes(needed) +
               " MiB, and " + mebibytes(free) + " MiB is free for it: counting by the walk");
}

}  // namespace chess
