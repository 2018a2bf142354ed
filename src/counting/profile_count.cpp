#include "counting/profile_count.h"

#include <algorithm>
#include <cstddef>

#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;  // NOLINT(modernize-use-using): the extension needs typedef

u64 power_mod(u64 base, u64 exponent, u64 modulus) {
    u64 result = 1;
    for (base %= modulus; exponent > 0; exponent >>= 1) {
        if ((exponent & 1) != 0) result = static_cast<u64>(static_cast<u128>(result) * base % modulus);
        base = static_cast<u64>(static_cast<u128>(base) * base % modulus);
    }
    return result;
}

// Miller-Rabin with the bases that decide every number below 2^64.
bool is_prime(u64 number) {
    if (number < 2) return false;
    u64 odd = number - 1;
    int twos = 0;
    for (; odd % 2 == 0; odd /= 2) ++twos;
    for (const u64 base : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        if (base % number == 0) continue;
        u64 x = power_mod(base, odd, number);
        if (x == 1 || x == number - 1) continue;
        bool composite = true;
        for (int i = 1; i < twos && composite; ++i) {
            x = static_cast<u64>(static_cast<u128>(x) * x % number);
            composite = x != number - 1;
        }
        if (composite) return false;
    }
    return true;
}

// The states of the cells walked so far: sorted masks of the window, each
// with a count for every number of figures from `low` to `low + width - 1`,
// modulo every prime.
struct Layer {
    std::vector<u64> states;
    std::vector<u64> counts;  // [state][figures - low][prime]
    int low = 0, width = 0;
};

// Adds the counts `from`, for `from_width` numbers of figures, into `into`,
// for `into_width`, modulo the primes, each count `offset` numbers on.
void add_counts(const u64* from, u64* into, int from_width, int offset, int into_width,
                const std::vector<u64>& primes) {
    const std::size_t p_count = primes.size();
    const int first = std::max(0, -offset), last = std::min(from_width, into_width - offset);
    if (first >= last) return;
    const u64* source = from + static_cast<std::size_t>(first) * p_count;
    u64* target = into + static_cast<std::size_t>(first + offset) * p_count;
    for (int k = first; k < last; ++k, source += p_count, target += p_count)
        for (std::size_t p = 0; p < p_count; ++p) {
            const u64 sum = target[p] + source[p];
            target[p] = sum >= primes[p] ? sum - primes[p] : sum;
        }
}

}  // namespace

std::vector<u64> large_primes(int count) {
    std::vector<u64> primes;
    for (u64 candidate = (u64{1} << 62) - 1; static_cast<int>(primes.size()) < count; candidate -= 2)
        if (is_prime(candidate)) primes.push_back(candidate);
    return primes;
}

// One cell after another: each state either leaves the cell empty or, when
// no figure of its window attacks it, puts a figure on it; the window moves
// on by one cell, and two states that differed only in the cell that leaves
// it become one. Counts of fewer figures than the cells left can still
// make up are dropped: they lead to no placement of `amount`.
std::optional<Residues> profile_count(const ProfileShape& shape, int n, int amount, const std::vector<int>& room,
                                      int bits, std::size_t most_entries) {
    const std::vector<u64> primes = large_primes(bits / 61 + 1);
    const auto p_count = static_cast<int>(primes.size());
    const int cells = n * n;
    const u64 full = (u64{1} << shape.window) - 1;
    const u64 leaving = u64{1} << (shape.window - 1);
    // The first i cells hold as many as the last i, turned half a turn.
    const auto range_at = [&](int i) {
        const int low = std::max(0, amount - room[static_cast<std::size_t>(i)]);
        const int high = std::min(amount, room[static_cast<std::size_t>(cells - i)]);
        return std::pair{low, high};
    };
    Layer layer;
    layer.states = {0};
    layer.width = 1;
    layer.counts.assign(static_cast<std::size_t>(p_count), 1);
    if (range_at(0).first > 0) return Residues{primes, std::vector<u64>(primes.size(), 0)};
    for (int i = 0; i < cells; ++i) {
        // A large table takes seconds: a stop ends it between two cells.
        if (stop_asked()) return std::nullopt;
        const u64 attacked = shape.attacked_behind(n, i / n, i % n);
        const auto [low, high] = range_at(i + 1);
        Layer next;
        next.low = low;
        next.width = std::max(high - low + 1, 0);
        if (next.width == 0) return Residues{primes, std::vector<u64>(primes.size(), 0)};
        const std::size_t entry = static_cast<std::size_t>(next.width) * static_cast<std::size_t>(p_count);
        next.states.reserve(2 * layer.states.size());
        next.counts.reserve(2 * layer.states.size() * entry);
        // States without the leaving cell come first among the sorted ones;
        // each stream gives its next states in rising order.
        const auto split = static_cast<std::size_t>(
            std::lower_bound(layer.states.begin(), layer.states.end(), leaving) - layer.states.begin());
        std::size_t streams[2] = {0, split};
        const std::size_t ends[2] = {split, layer.states.size()};
        int halves[2] = {0, 0};  // 0: the empty cell's next state, 1: the figure's
        const auto next_of = [&](int stream) {
            return ((layer.states[streams[stream]] << 1) & full) | static_cast<u64>(halves[stream]);
        };
        const auto advance = [&](int stream) {
            if (halves[stream] == 0 && (layer.states[streams[stream]] & attacked) == 0) {
                halves[stream] = 1;
                return;
            }
            halves[stream] = 0;
            ++streams[stream];
        };
        while (streams[0] < ends[0] || streams[1] < ends[1]) {
            const bool from_low = streams[0] < ends[0];
            const bool from_high = streams[1] < ends[1];
            u64 state = 0;
            if (from_low && from_high)
                state = std::min(next_of(0), next_of(1));
            else
                state = next_of(from_low ? 0 : 1);
            const std::size_t at = next.counts.size();
            next.counts.resize(at + entry, 0);
            for (int stream = 0; stream < 2; ++stream) {
                if (streams[stream] >= ends[stream] || next_of(stream) != state) continue;
                const u64* from = layer.counts.data() + streams[stream] * static_cast<std::size_t>(layer.width) *
                                                            static_cast<std::size_t>(p_count);
                add_counts(from, next.counts.data() + at, layer.width, layer.low + halves[stream] - low, next.width,
                           primes);
                advance(stream);
            }
            if (std::all_of(next.counts.begin() + static_cast<std::ptrdiff_t>(at), next.counts.end(),
                            [](u64 c) { return c == 0; })) {
                next.counts.resize(at);  // no placement of `amount` goes through it
                continue;
            }
            next.states.push_back(state);
            if (next.counts.size() > most_entries) return std::nullopt;
        }
        layer = std::move(next);
    }
    Residues total{primes, std::vector<u64>(primes.size(), 0)};
    const int k = amount - layer.low;
    if (k < 0 || k >= layer.width) return total;
    for (std::size_t s = 0; s < layer.states.size(); ++s)
        for (int p = 0; p < p_count; ++p) {
            u64& sum = total.values[static_cast<std::size_t>(p)];
            sum += layer.counts[(s * static_cast<std::size_t>(layer.width) + static_cast<std::size_t>(k)) *
                                    static_cast<std::size_t>(p_count) +
                                static_cast<std::size_t>(p)];
            if (sum >= primes[static_cast<std::size_t>(p)]) sum -= primes[static_cast<std::size_t>(p)];
        }
    return total;
}

}  // namespace chess
