// Counts kept modulo several primes, one prime to a thread: the tables of
// different primes share nothing, so they may be counted side by side as
// far as the memory and the processors go.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "counting/modular.h"

namespace chess {

/// The count modulo each prime of a group, in the group's order, the group
/// counted at once; or nothing once a stop signal has come or `given_up` is
/// set, both of which it looks at between its steps; each step done (a
/// table's cell or row) is added to `steps`, which every count shares. It
/// may throw std::bad_alloc.
using PrimeCount = std::function<std::optional<std::vector<std::uint64_t>>(
    const std::vector<std::uint64_t>& group, const std::atomic<bool>& given_up, std::atomic<std::uint64_t>& steps)>;

/// How the primes are shared out: `threads` threads at once, each counting
/// `group` primes at a time, threads of their own or (`calling`) the
/// calling thread alone; no threads where not even one prime fits.
struct PrimeShare {
    int threads = 0, group = 0;
    bool calling = false;
};

/// The share of `primes` primes on up to `processors` threads, a group of
/// g primes taking `shared + g * each` bytes and a thread of its own
/// table_thread_bytes more, within `budget` bytes: as many threads as fit,
/// then as many primes to a group as those threads leave room for; where
/// not even one thread fits beside its group, the calling thread alone.
PrimeShare share_primes(int primes, int processors, std::uint64_t shared, std::uint64_t each, std::uint64_t budget);

/// The count modulo every one of `primes`, shared out as `share` says:
/// each thread takes the next group of primes not yet counted, while the
/// calling thread waits, and tells the progress line the steps done of
/// `steps` in all (0: no line); where none can be started, the calling
/// thread counts them all. Nothing if any count gave nothing or ran out of
/// memory, which gives the others up too.
std::optional<Residues> count_each_prime(const std::vector<std::uint64_t>& primes, PrimeShare share,
                                         const PrimeCount& count, std::uint64_t steps = 0);

/// Tells on standard error, where that is a terminal, that a count's
/// table would need `needed` bytes (`whole`: about so many; else more),
/// more than the `free` ones it may have, so that the count walks instead.
void tell_table_too_large(std::uint64_t needed, std::uint64_t free, bool whole);

}  // namespace chess
