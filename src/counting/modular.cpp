/*
 * Finds the largest primes below 2^62 by walking down the odd numbers from 2^62 - 1 and testing
 * each with modular powers, until enough have passed.
 */
#include "counting/modular.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

// base^exponent modulo `modulus`.
u64 power_mod(u64 base, u64 exponent, u64 modulus) {
    u64 result = 1;
    for (base %= modulus; exponent > 0; exponent >>= 1) {
        if ((exponent & 1) != 0) result = mul_mod(result, base, modulus);
        base = mul_mod(base, base, modulus);
    }
    return result;
}

// Miller-Rabin with the bases that decide every number below 2^64.
bool is_prime(u64 number) {
    if (number < 2) return false;
    u64 odd = number - 1;
    int twos = 0;
    // Leaves number - 1 = odd * 2^twos: for 13, 12 = 3 * 2^2.
    for (; odd % 2 == 0; odd /= 2) ++twos;
    for (const u64 base : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        // Skips the base equal to the number itself, which would make x 0 and a prime such as 7
        // look composite.
        if (base % number == 0) continue;
        u64 x = power_mod(base, odd, number);
        if (x == 1 || x == number - 1) continue;
        bool composite = true;
        // Squares x up to twos - 1 times; a prime must meet number - 1 on the way.
        for (int i = 1; i < twos && composite; ++i) {
            x = mul_mod(x, x, number);
            composite = x != number - 1;
        }
        if (composite) return false;
    }
    return true;
}

}  // namespace

std::vector<u64> large_primes(int count) {
    std::vector<u64> primes;
    for (u64 candidate = (u64{1} << 62) - 1; static_cast<int>(primes.size()) < count; candidate -= 2)
        if (is_prime(candidate)) primes.push_back(candidate);
    return primes;
}

// Each prime is above 2^61.
std::vector<u64> primes_for_bits(int bits) { return large_primes(bits / 61 + 1); }

}  // namespace chess
