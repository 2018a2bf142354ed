// Each count is the number of blocks the listing shows: none for an amount
// of 0 or less with rooks and bishops (their searches report nothing for no
// figures), the empty board once for kings and knights at 0, none above
// the most that fit.
#include "counting/exact_count.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "counting/kings_tiling.h"
#include "counting/memory_budget.h"
#include "counting/modular.h"
#include "counting/prime_threads.h"
#include "counting/profile_count.h"
#include "outputs/output.h"
#include "search/king_room.h"
#include "search/knight_room.h"
#include "signals/stop.h"

#ifdef CHESS_HAVE_GMP
#include <gmpxx.h>
#endif

namespace chess {

namespace {

// Kings attack the cell before them and the three above; knights the two
// cells two columns away one row up and the two one column away two rows up.
std::uint64_t kings_behind(int n, int row, int column) {
    std::uint64_t cells = 0;
    const auto behind = [&cells](int places) { cells |= std::uint64_t{1} << (places - 1); };
    if (column > 0) behind(1);
    if (row > 0) {
        behind(n);
        if (column > 0) behind(n + 1);
        if (column + 1 < n) behind(n - 1);
    }
    return cells;
}

std::uint64_t knights_behind(int n, int row, int column) {
    std::uint64_t cells = 0;
    const auto behind = [&cells](int places) { cells |= std::uint64_t{1} << (places - 1); };
    if (row > 0 && column >= 2) behind(n + 2);
    if (row > 0 && column + 2 < n) behind(n - 2);
    if (row > 1 && column >= 1) behind(2 * n + 1);
    if (row > 1 && column + 1 < n) behind(2 * n - 1);
    return cells;
}

// The kings' walk finds no placement for long on larger boards, however
// few they are: their table takes every state that fits. The knights' walk,
// its room the open cells' matching, finds the few placements near the most
// at once (22 knights 242 in 0.4 s), where their table runs to millions of
// states a cell (there 2.3 million, 1.6 s; 34 million on 26 x 26); at
// middle amounts it stays below that up to side 14 (2 million).
constexpr std::size_t every_state = ~std::size_t{0};
constexpr std::size_t most_knights_states = std::size_t{1} << 21;

// Bits enough for the number of ways to choose `amount` of `cells` cells, an
// upper bound of any count of placements; 0 <= amount <= cells.
int bits_of_choices(int cells, int amount) {
    const double ln = std::lgamma(cells + 1.0) - std::lgamma(amount + 1.0) - std::lgamma(cells - amount + 1.0);
    return static_cast<int>(ln / std::log(2.0)) + 2;
}

// Any amount of figures on n x n cells.
int bits_of_figures(int n, int amount) { return bits_of_choices(n * n, amount); }

#ifdef CHESS_HAVE_GMP

std::string decimal(const mpz_class& number) { return number.get_str(10); }

// The number below the product of the primes with these remainders
// (Garner's method).
mpz_class from_residues(const Residues& residues) {
    mpz_class value = 0, product = 1;
    for (std::size_t i = 0; i < residues.primes.size(); ++i) {
        const mpz_class prime = static_cast<unsigned long>(residues.primes[i]);
        mpz_class step = (mpz_class(static_cast<unsigned long>(residues.values[i])) - value) % prime;
        if (step < 0) step += prime;
        mpz_class inverse;
        const mpz_class base = product % prime;
        mpz_invert(inverse.get_mpz_t(), base.get_mpz_t(), prime.get_mpz_t());
        step = step * inverse % prime;
        value += product * step;
        product *= prime;
    }
    return value;
}

// The steps of a count's tables, for the progress line: so many for each
// group of primes counted in one table, and for each prime.
struct TableSteps {
    std::uint64_t each_group = 0, each_prime = 0;
};

// The count modulo each prime, on as many threads as the processors (at
// most `jobs`, where it is more than 0) and the memory take, a group of g primes at a time on each taking `shared +
// g each` bytes (`whole`: that is what it needs, not only a part of it);
// nothing where not even one prime fits, which is told where `tell` says,
// or once a stop has come.
std::optional<std::string> count_by_primes(const std::vector<std::uint64_t>& primes, std::uint64_t shared,
                                           std::uint64_t each, bool whole, bool tell, int jobs, TableSteps steps,
                                           const PrimeCount& count) {
    const std::uint64_t budget = memory_for_tables();
    const int processors = jobs > 0 ? std::min(jobs, processors_for_tables()) : processors_for_tables();
    const PrimeShare share =
        whole ? share_primes(static_cast<int>(primes.size()), processors, shared, each, budget) : PrimeShare{};
    if (share.threads == 0) {
        if (tell) tell_table_too_large(shared + each, budget, whole);
        return std::nullopt;
    }
    const auto groups =
        (primes.size() + static_cast<std::size_t>(share.group) - 1) / static_cast<std::size_t>(share.group);
    const auto residues =
        count_each_prime(primes, share, count, groups * steps.each_group + primes.size() * steps.each_prime);
    if (!residues) return std::nullopt;
    return decimal(from_residues(*residues));
}

// `tell`: where no table fits, say so (on a terminal).
std::optional<std::string> profile(const ProfileShape& shape, const std::vector<int>& room, int n, int amount,
                                   int (*bits)(int n, int amount), int jobs, bool tell = true) {
    if (amount < 0) return "0";
    if (amount == 0) return "1";
    if (n <= 0 || amount > n * n || amount > room[0]) return "0";
    if (shape.window > 63) return std::nullopt;
    const ProfileCount count{shape, n, amount, room};
    try {
        const Doing walking("walking the table's states");
        const auto plan = plan_profile(count, memory_for_tables());
        if (!plan || plan->crowded) return std::nullopt;
        return count_by_primes(
            primes_for_bits(bits(n, amount)), plan->state_bytes, plan->count_bytes, plan->whole, tell, jobs,
            {static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n), 0},
            [&](const std::vector<std::uint64_t>& group, const std::atomic<bool>& given_up,
                std::atomic<std::uint64_t>& cells) { return profile_count(count, *plan, group, given_up, &cells); });
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // the walk of the states itself ran out
    }
}

// The most kings that fit, by their structure, one prime's table at a
// time on each thread; where its table does not fit, the table over the
// cells may.
std::optional<std::string> kings_at_the_most(int n, int jobs) {
    return count_by_primes(primes_for_bits(kings_tiling_bits(n)), kings_tiling_bytes(n), 0, true, false, jobs,
                           {0, static_cast<std::uint64_t>(kings_tiling_rows(n))},
                           [n](const std::vector<std::uint64_t>& group, const std::atomic<bool>& given_up,
                               std::atomic<std::uint64_t>& rows) {
                               std::optional<std::vector<std::uint64_t>> residues(std::in_place);
                               residues->reserve(group.size());
                               for (const std::uint64_t prime : group) {
                                   const auto residue = kings_tiling_count(n, prime, given_up, &rows);
                                   if (!residue) return std::optional<std::vector<std::uint64_t>>();
                                   residues->push_back(*residue);
                               }
                               return residues;
                           });
}

// Kings on an even board stand one at most in each of its 2 x 2 squares:
// at most C(n^2 / 4, k) 4^k placements, far fewer than C(n^2, k) near the
// most that fit.
int bits_of_kings(int n, int amount) {
    const int choices = bits_of_figures(n, amount);
    if (n % 2 != 0 || amount > n * n / 4) return choices;
    return std::min(choices, bits_of_choices(n * n / 4, amount) + 2 * amount);
}

#endif

}  // namespace

#ifdef CHESS_HAVE_GMP

bool exact_counts_built() { return true; }

// The most kings that fit are counted by their squares' table, far smaller
// than the cells' there: where neither fits, the squares' is the one whose
// need is told.
std::optional<std::string> count_kings(int n, int amount, int jobs) {
    if (n < 2 || n % 2 != 0 || n > 62 || amount != n * n / 4) return count_kings_by_cells(n, amount, jobs);
    if (auto most = kings_at_the_most(n, jobs)) return most;
    auto by_cells =
        profile({n + 1, kings_behind, every_state}, king_room_table(n), n, amount, bits_of_kings, jobs, false);
    if (!by_cells && !stop_asked()) tell_table_too_large(kings_tiling_bytes(n), memory_for_tables(), true);
    return by_cells;
}

std::optional<std::string> count_kings_by_cells(int n, int amount, int jobs) {
    if (n > 62) return std::nullopt;
    return profile({n + 1, kings_behind, every_state}, king_room_table(std::max(n, 0)), n, amount, bits_of_kings, jobs);
}

std::optional<std::string> count_knights(int n, int amount, int jobs) {
    if (n > 31) return std::nullopt;
    return profile({2 * n + 1, knights_behind, most_knights_states}, knight_room_table(std::max(n, 0)), n, amount,
                   bits_of_figures, jobs);
}

// Rooks: one a row and a column: the rows and the columns chosen, then
// which column goes with which row.
std::optional<std::string> count_rooks(int n, int amount, int /*jobs*/) {
    if (amount <= 0 || amount > n) return "0";
    mpz_class ways, order;
    mpz_bin_uiui(ways.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(amount));
    mpz_fac_ui(order.get_mpz_t(), static_cast<unsigned long>(amount));
    return decimal(ways * ways * order);
}

namespace {

mpz_class binomial(int n, int k) {
    mpz_class ways;
    mpz_bin_uiui(ways.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
    return ways;
}
mpz_class factorial(int n) {
    mpz_class product;
    mpz_fac_ui(product.get_mpz_t(), static_cast<unsigned long>(n));
    return product;
}

// Rooks kept by a mirror through a diagonal: a partial permutation that is
// its own inverse, j rooks on the diagonal and m pairs off it.
mpz_class rooks_kept_by_a_diagonal(int n, int k) {
    mpz_class kept = 0;
    for (int m = 0; 2 * m <= k; ++m) {
        const int j = k - 2 * m;
        if (j + 2 * m > n) continue;
        mpz_class pairs = factorial(n) / (factorial(j) * factorial(m) * factorial(n - j - 2 * m));
        kept += pairs >> static_cast<unsigned long>(m);  // each pair's two orders are one
    }
    return kept;
}

// Rooks kept by half a turn, on an even board: they stand in twos, a row
// and its mirror row taking a column and its mirror column, either way.
mpz_class rooks_kept_by_half_a_turn(int n, int k) {
    if (k % 2 != 0) return 0;
    const int m = k / 2;
    if (m > n / 2) return 0;
    const mpz_class ways = binomial(n / 2, m);
    return ways * ways * factorial(m) << static_cast<unsigned long>(m);
}

// Rooks kept by a quarter turn, on an even board: they stand in fours, on
// two pairs of mirror rows and the same two pairs of mirror columns, in one
// of two ways for each two pairs.
mpz_class rooks_kept_by_a_quarter_turn(int n, int k) {
    if (k % 4 != 0) return 0;
    const int m = k / 4;
    if (2 * m > n / 2) return 0;
    return binomial(n / 2, 2 * m) * factorial(2 * m) / factorial(m);
}

}  // namespace

// A mirror through a middle line keeps no rook, whose mirror image shares
// its column or row; the turns by a quarter and by three quarters keep as
// many.
std::optional<std::string> count_rook_classes(int n, int amount, int /*jobs*/) {
    if (amount <= 0 || amount > n) return "0";
    if (n % 2 != 0) return std::nullopt;
    const mpz_class every = binomial(n, amount) * binomial(n, amount) * factorial(amount);
    const mpz_class kept = every + 2 * rooks_kept_by_a_quarter_turn(n, amount) + rooks_kept_by_half_a_turn(n, amount) +
                           2 * rooks_kept_by_a_diagonal(n, amount);
    return decimal(kept / 8);
}

// Bishops on the two colours never meet. On one colour, bishops need
// distinct anti-diagonals and distinct diagonals: rooks on a board whose
// rows are the anti-diagonals, each crossing as many diagonals as it has
// cells, and the diagonals a shorter one crosses are among those of every
// longer one. Rows taken from the shortest, a new row of length L adds to
// every placement of j - 1 rooks the L - (j - 1) diagonals they leave free.
// The two colours then share the amount in every way.
std::optional<std::string> count_bishops(int n, int amount, int /*jobs*/) {
    if (amount <= 0 || n <= 0 || amount > 2 * n - 1) return "0";
    const auto k = static_cast<std::size_t>(amount);
    std::vector<mpz_class> colours[2];
    for (int colour = 0; colour < 2; ++colour) {
        std::vector<int> lengths;
        for (int a = colour; a <= 2 * n - 2; a += 2) lengths.push_back(a < n ? a + 1 : 2 * n - 1 - a);
        std::sort(lengths.begin(), lengths.end());
        std::vector<mpz_class>& rooks = colours[colour];
        rooks.assign(k + 1, 0);
        rooks[0] = 1;
        for (std::size_t rows = 0; rows < lengths.size(); ++rows) {
            const int length = lengths[rows];
            for (std::size_t j = std::min(k, rows + 1); j >= 1; --j)
                if (length >= static_cast<int>(j))
                    mpz_addmul_ui(rooks[j].get_mpz_t(), rooks[j - 1].get_mpz_t(),
                                  static_cast<unsigned long>(length - static_cast<int>(j) + 1));
        }
    }
    mpz_class total = 0;
    for (std::size_t j = 0; j <= k; ++j) total += colours[0][j] * colours[1][k - j];
    return decimal(total);
}

#else

bool exact_counts_built() { return false; }
std::optional<std::string> count_kings(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }
std::optional<std::string> count_kings_by_cells(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }
std::optional<std::string> count_knights(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }
std::optional<std::string> count_rooks(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }
std::optional<std::string> count_bishops(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }
std::optional<std::string> count_rook_classes(int /*n*/, int /*amount*/, int /*jobs*/) { return std::nullopt; }

#endif

}  // namespace chess
