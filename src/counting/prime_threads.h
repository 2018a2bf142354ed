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

/// One prime's count: the residue, or nothing once a stop signal has come
/// or `given_up` is set, both of which it looks at between its steps. It
/// may throw std::bad_alloc.
using PrimeCount = std::function<std::optional<std::uint64_t>(std::uint64_t prime, const std::atomic<bool>& given_up)>;

/// How many tables of `bytes` each, with a thread each, fit in `budget`
/// bytes at once, at most `most`: 0 where not even one does.
int tables_that_fit(std::uint64_t bytes, std::uint64_t budget, int most);

/// The count modulo every one of `primes`, on `threads` threads at most,
/// the calling thread among them: each takes the next prime not yet
/// counted, and those of a thread that cannot be started fall to the
/// others. Nothing if any count gave nothing or ran out of memory, which
/// gives the others up too.
std::optional<Residues> count_each_prime(const std::vector<std::uint64_t>& primes, int threads,
                                         const PrimeCount& count);

/// Tells on standard error, where that is a terminal, that a count's
/// table would need `needed` bytes (`whole`: about so many; else more),
/// more than the `free` ones it may have, so that the count walks instead.
void tell_table_too_large(std::uint64_t needed, std::uint64_t free, bool whole);

}  // namespace chess
