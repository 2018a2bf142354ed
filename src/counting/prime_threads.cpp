#include "counting/prime_threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>

#include "counting/memory_budget.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

// The primes shared out, and what their counts came to.
struct PrimeWork {
    PrimeWork(const std::vector<u64>& primes_to_count, const PrimeCount& count_one)
        : primes(primes_to_count), count(count_one), values(primes_to_count.size()) {}

    // Takes primes until there are none left or one has given up. A
    // failure ends only this thread's share: it gives the others up.
    void take_primes() {
        for (std::size_t i = next.fetch_add(1); i < primes.size() && !given_up; i = next.fetch_add(1)) {
            std::optional<u64> value;
            try {
                value = count(primes[i], given_up);
            } catch (const std::bad_alloc&) {}
            if (!value) {
                given_up = true;
                return;
            }
            values[i] = *value;
        }
    }

    static void* thread_body(void* work) {
        static_cast<PrimeWork*>(work)->take_primes();
        return nullptr;
    }

    const std::vector<u64>& primes;
    const PrimeCount& count;
    std::vector<u64> values;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> given_up{false};
};

std::string mebibytes(u64 bytes) { return std::to_string((bytes + (u64{1} << 20) - 1) >> 20); }

}  // namespace

int tables_that_fit(u64 bytes, u64 budget, int most) {
    // t tables and t - 1 threads beside the calling one.
    if (bytes > budget) return 0;
    const u64 fit = (budget - bytes) / (bytes + table_thread_bytes) + 1;
    return static_cast<int>(std::min<u64>(fit, static_cast<u64>(std::max(most, 0))));
}

std::optional<Residues> count_each_prime(const std::vector<u64>& primes, int threads, const PrimeCount& count) {
    PrimeWork work(primes, count);
    std::vector<pthread_t> started;
    try {
        started.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
    } catch (const std::bad_alloc&) {
        threads = 1;
    }
    for (int i = 1; i < threads; ++i) {
        pthread_t thread{};
        if (!start_quiet_thread(thread, &PrimeWork::thread_body, &work, table_thread_stack_bytes)) break;
        started.push_back(thread);
    }
    work.take_primes();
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
