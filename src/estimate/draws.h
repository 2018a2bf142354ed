// The random draws the probes make, from one generator per probing, so
// that a seed gives the same probes on every machine: the generator's
// output is fixed by the standard, and these draws are made from it here
// rather than by the library's distributions, which are not.
#pragma once

#include <cstdint>
#include <random>

namespace chess {

using ProbeRandom = std::mt19937_64;

/// A number drawn evenly from 0 .. bound - 1 (bound > 0); the draws past the
/// last whole multiple of bound are drawn again, so no number is favoured.
inline std::uint64_t draw_below(ProbeRandom& random, std::uint64_t bound) {
    const std::uint64_t unfair = (0 - bound) % bound;  // 2^64 mod bound
    for (;;)
        if (const std::uint64_t x = random(); x >= unfair) return x % bound;
}

/// A number drawn evenly from (0, 1].
inline double draw_unit(ProbeRandom& random) { return static_cast<double>((random() >> 11) + 1) * 0x1p-53; }

}  // namespace chess
