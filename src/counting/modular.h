// Counts kept modulo a few primes of 62 bits, enough of them that the true
// number, below their product, follows from its remainders: the exact
// counts that a table of numbers would otherwise need numbers of any size
// for.
#pragma once

#include <cstdint>
#include <vector>

namespace chess {

__extension__ typedef unsigned __int128 u128;  // NOLINT(modernize-use-using): the extension needs typedef

/// A count modulo each prime.
struct Residues {
    std::vector<std::uint64_t> primes, values;
};

/// The first `count` primes below 2^62, from the largest down.
std::vector<std::uint64_t> large_primes(int count);

/// The primes enough for a count below 2^bits.
std::vector<std::uint64_t> primes_for_bits(int bits);

/// a + b and a b modulo `prime`, for a and b below it. The sum less the
/// prime has its top bit set exactly where the sum is below the prime (all
/// below 2^62), and the prime is added back there: no branch, so that loops
/// of sums vectorize.
inline std::uint64_t add_mod(std::uint64_t a, std::uint64_t b, std::uint64_t prime) {
    const std::uint64_t difference = a + b - prime;
    return difference + (prime & (0 - (difference >> 63)));
}
inline std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t prime) {
    return static_cast<std::uint64_t>(static_cast<u128>(a) * b % prime);
}

}  // namespace chess
