// The counts that need no walk: each the number of placements the search
// finds, for every kind, every even side up to 8 and every amount around
// what fits; beside the search on larger boards where both are quick; and
// past 64 bits against the same numbers made another way. Then the queens'
// count from half of the walk, against the whole walk.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "counting/exact_count.h"
#include "counting/few_queens.h"
#include "counting/kings_tiling.h"
#include "counting/memory_budget.h"
#include "counting/prime_threads.h"
#include "counting/queens_count.h"
#include "search/search.h"
#include "workers/count_run.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    PlaceFigures place;
    std::optional<std::string> (*exact)(int n, int amount, int jobs);
    int (*most)(int n);
};
const Kind kinds[] = {
    {"king", place_kings, count_kings, [](int n) { return n * n / 4; }},
    {"knight", place_knights, count_knights, [](int n) { return n == 2 ? 4 : n * n / 2; }},
    {"rook", place_rooks, count_rooks, [](int n) { return n; }},
    {"bishop", place_bishops, count_bishops, [](int n) { return n == 0 ? 0 : 2 * n - 2; }},
};

// The search's own count, as the listing would give it.
long long searched(const Kind& kind, int side, int amount) {
    Collector counter(0);
    new_board(side);
    kind.place(task_for(side, amount, counter));
    return counter.count;
}

// The number `decimal` modulo `prime`.
std::uint64_t remainder_of(const std::string& decimal, std::uint64_t prime) {
    std::uint64_t rest = 0;
    for (const char digit : decimal) rest = (rest * 10 + static_cast<std::uint64_t>(digit - '0')) % prime;
    return rest;
}

class ExactCountTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exact_counts_built()) GTEST_SKIP() << "built without GNU MP";
    }
};

// Where the search finds its placements quickly (two million at most).
TEST_F(ExactCountTest, IsTheSearchsCountOnEverySmallBoard) {
    for (const Kind& kind : kinds)
        for (int side = 0; side <= 8; side += 2)
            for (int amount = -1; amount <= kind.most(side) + 1; ++amount) {
                const auto exact = kind.exact(side, amount, 0);
                ASSERT_TRUE(exact.has_value()) << amount << " " << kind.name << " on " << side;
                if (exact->size() > 7 || std::stoll(*exact) > 2'000'000) continue;
                EXPECT_EQ(*exact, std::to_string(searched(kind, side, amount)))
                    << amount << " " << kind.name << " on " << side;
            }
}

TEST_F(ExactCountTest, IsTheSearchsCountForFewFiguresOnLargerBoards) {
    for (const Kind& kind : kinds)
        for (const int side : {10, 12, 14})
            for (const int amount : {1, 2, 3})
                EXPECT_EQ(kind.exact(side, amount, 0), std::to_string(searched(kind, side, amount)))
                    << amount << " " << kind.name << " on " << side;
}

// 1000 rooks on 1000 x 1000: 1000!, which has 2568 digits; its remainders
// modulo a few primes, made by multiplying 1 to 1000 modulo each.
TEST_F(ExactCountTest, RooksPastSixtyFourBits) {
    const std::string count = *count_rooks(1000, 1000);
    EXPECT_EQ(count.size(), 2568U);
    for (const std::uint64_t prime : {1'000'003ULL, 998'244'353ULL, 4'294'967'291ULL}) {
        std::uint64_t factorial = 1;
        for (std::uint64_t i = 1; i <= 1000; ++i) factorial = factorial * i % prime;
        EXPECT_EQ(remainder_of(count, prime), factorial) << prime;
    }
    EXPECT_EQ(count_rooks(20, 3), std::to_string(1140ULL * 1140ULL * 6ULL));  // C(20, 3)^2 3!
}

// The most bishops that fit, 2n - 2 on n x n, stand in 2^n ways: decimal
// doubling, n times.
TEST_F(ExactCountTest, BishopsAtTheMostThatFitStandInTwoToTheNWays) {
    for (const int side : {2, 4, 10, 64, 100, 1000}) {
        std::vector<int> digits{1};  // lowest first
        for (int i = 0; i < side; ++i) {
            int carry = 0;
            for (int& digit : digits) {
                digit = digit * 2 + carry;
                carry = digit / 10;
                digit %= 10;
            }
            if (carry > 0) digits.push_back(carry);
        }
        std::string power;
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) power += static_cast<char>('0' + *digit);
        EXPECT_EQ(count_bishops(side, 2 * side - 2), power) << side;
        EXPECT_EQ(count_bishops(side, 2 * side - 1), "0") << side;
    }
}

// Kings and knights past 64 bits, as measured beside the program's search.
TEST_F(ExactCountTest, KingsAndKnightsPastSixtyFourBits) {
    EXPECT_EQ(count_kings(14, 40), "38808196316215335909928");
    EXPECT_EQ(count_knights(8, 10), "2897726604");
    EXPECT_EQ(count_kings(10, 25), "32572756");
}

// The most kings that fit, n^2 / 4 on n x n, by the 2 x 2 squares that hold
// one each: the numbers published for every even side to 20.
TEST_F(ExactCountTest, KingsAtTheMostAreThePublishedCounts) {
    const char* const published[] = {"1",
                                     "4",
                                     "79",
                                     "3600",
                                     "281571",
                                     "32572756",
                                     "5109144543",
                                     "1027533353168",
                                     "254977173389319",
                                     "75925129079783308",
                                     "26568150968269086211"};
    for (int side = 0; side <= 20; side += 2)
        EXPECT_EQ(count_kings(side, side * side / 4), published[side / 2]) << side;
}

// And the table over the cells, which counts them another way, on every
// even side to 18; one king fewer too, which only that table counts.
TEST_F(ExactCountTest, KingsAtTheMostAreTheTableOverTheCellsCounts) {
    for (int side = 2; side <= 18; side += 2) {
        const int most = side * side / 4;
        EXPECT_EQ(count_kings(side, most), count_kings_by_cells(side, most)) << side;
        EXPECT_EQ(count_kings(side, most - 1), count_kings_by_cells(side, most - 1)) << side;
        EXPECT_EQ(count_kings(side, most + 1), "0") << side;
    }
}

// As many threads as fit, a group of primes each, every thread with a
// stack and a heap of its own; then as many primes to a group as the
// threads leave room for; the calling thread alone where no thread fits.
TEST(SharePrimesTest, TakesAsManyThreadsThenPrimesAsFit) {
    struct Case {
        int primes, processors;
        std::uint64_t shared, each, budget;
        PrimeShare share;
    };
    const std::uint64_t mebibyte = std::uint64_t{1} << 20, shared = 100 * mebibyte, each = 10 * mebibyte;
    const std::uint64_t one = shared + each, thread = table_thread_bytes;
    const Case cases[] = {
        {4, 8, shared, each, one - 1, {0, 0}},
        // Room for a table, not for a thread beside it.
        {4, 8, shared, each, one, {1, 1, true}},
        {4, 8, shared, each, one + each, {1, 2, true}},
        {4, 8, shared, 0, one, {1, 4, true}},
        {4, 8, shared, each, one + thread, {1, 1}},
        {4, 8, shared, each, 2 * (one + thread) - 1, {1, 4}},
        {4, 8, shared, each, 2 * (one + thread), {2, 1}},
        {4, 8, shared, each, 2 * (one + each + thread), {2, 2}},
        {4, 8, shared, each, 100 * one, {4, 1}},
        {7, 3, shared, each, 100 * one, {3, 3}},
        {4, 1, shared, each, 100 * one, {1, 4}},
        // A table far beyond any memory.
        {4, 8, ~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const PrimeShare share = share_primes(c.primes, c.processors, c.shared, c.each, c.budget);
        EXPECT_EQ(share.threads, c.share.threads) << c.primes << " primes in " << c.budget;
        EXPECT_EQ(share.calling, c.share.calling) << c.primes << " primes in " << c.budget;
        EXPECT_EQ(share.group, c.share.group) << c.primes << " primes in " << c.budget;
    }
}

// The residues of each group, as a count modulo its primes would give them.
std::optional<std::vector<std::uint64_t>> remainders(const std::vector<std::uint64_t>& group,
                                                     const std::atomic<bool>& /*given_up*/,
                                                     std::atomic<std::uint64_t>& /*steps*/) {
    std::vector<std::uint64_t> residues(group.size());
    std::transform(group.begin(), group.end(), residues.begin(), [](std::uint64_t prime) { return prime % 1000; });
    return residues;
}

// Every prime counted, each residue where its prime is, on any number of
// threads and in groups of any size.
TEST(CountEachPrimeTest, CountsEveryPrimeOnAnyThreads) {
    const std::vector<std::uint64_t> primes = large_primes(7);
    for (const PrimeShare share : {PrimeShare{1, 1}, PrimeShare{1, 7}, PrimeShare{1, 3, true}, PrimeShare{2, 3},
                                   PrimeShare{3, 2}, PrimeShare{7, 1}, PrimeShare{16, 1}, PrimeShare{4, 9}}) {
        const auto residues = count_each_prime(primes, share, remainders);
        ASSERT_TRUE(residues.has_value()) << share.threads << " threads";
        EXPECT_EQ(residues->primes, primes);
        for (std::size_t i = 0; i < primes.size(); ++i)
            EXPECT_EQ(residues->values[i], primes[i] % 1000) << share.threads << " threads, " << share.group;
    }
}

// A count that gives nothing or runs out of memory gives the whole up, the
// others with it.
TEST(CountEachPrimeTest, GivesUpWhereOneCountFails) {
    const std::vector<std::uint64_t> primes = large_primes(6);
    // The others wait until they are given up, as a long count would.
    const auto failing_on_the_first = [&primes](bool by_memory) {
        return PrimeCount([&primes, by_memory](const std::vector<std::uint64_t>& group,
                                               const std::atomic<bool>& given_up,
                                               std::atomic<std::uint64_t>& /*steps*/) {
            if (group.front() != primes.front()) {
                while (!given_up) std::this_thread::yield();
                return std::optional<std::vector<std::uint64_t>>();
            }
            if (by_memory) throw std::bad_alloc();
            return std::optional<std::vector<std::uint64_t>>();
        });
    };
    for (const bool by_memory : {false, true})
        for (const PrimeShare share : {PrimeShare{1, 2, true}, PrimeShare{1, 2}, PrimeShare{3, 2}, PrimeShare{6, 1}}) {
            EXPECT_FALSE(count_each_prime(primes, share, failing_on_the_first(by_memory)).has_value())
                << share.threads << (by_memory ? " out of memory" : " given nothing");
        }
}

// The progress line's steps of the most kings' count: each prime's count
// does as many as its total says, so that the share done ends at 100 %.
TEST(KingsTilingTest, DoesTheStepsItCountsOn) {
    const std::uint64_t prime = large_primes(1).front();
    const std::atomic<bool> given_up{false};
    for (int n = 2; n <= 14; n += 2) {
        std::atomic<std::uint64_t> rows{0};
        ASSERT_TRUE(kings_tiling_count(n, prime, given_up, &rows).has_value()) << n;
        EXPECT_EQ(rows.load(), static_cast<std::uint64_t>(kings_tiling_rows(n))) << "side " << n;
    }
}

// Under a limit on the address space, the tables take no more than the
// room left below it, and something of it.
TEST(MemoryForTablesTest, StaysUnderTheAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any such limit leaves";
#else
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    ASSERT_TRUE(statm >> pages);
    const std::uint64_t in_use = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t room = std::uint64_t{512} << 20;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = in_use + room;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    const std::uint64_t budget = memory_for_tables();
    ::setrlimit(RLIMIT_AS, &before);
    EXPECT_LE(budget, room);
    EXPECT_GE(budget, room / 2);
#endif
}

// The queens' counting walk finds what their search finds: on the whole
// board, and from queens standing with the next one's cells limited.
TEST(QueensCountTest, IsTheSearchsCount) {
    for (int side = 0; side <= 10; side += 2)
        for (int amount = -1; amount <= side + 1; ++amount) {
            Collector walked(0), counted(0);
            new_board(side);
            place_queens(task_for(side, amount, walked));
            count_queens(task_for(side, amount, counted));
            EXPECT_EQ(counted.count, walked.count) << amount << " queens on " << side;
        }
    Collector walked(0), counted(0);
    new_board(8);
    search_board().place(1, 2);
    Task walk = task_for(8, 6, walked), count = task_for(8, 6, counted);
    walk.keys = count.keys = {3 * 8 + 4, 6 * 8};
    place_queens(walk);
    count_queens(count);
    search_board().remove(1, 2);
    EXPECT_EQ(counted.count, walked.count);
    EXPECT_GT(walked.count, 0);
}

// Two and three queens from the board's lines, against the queens' counting
// walk: on every even side to 40 (half a billion placements for three on
// the largest), and on small odd ones too, where the diagonals' lengths
// pair up the other way.
TEST(FewQueensTest, IsTheWalksCount) {
    std::vector<int> sides{3, 5, 7, 9};
    for (int side = 0; side <= 40; side += 2) sides.push_back(side);
    for (const int side : sides)
        for (const int amount : {2, 3}) {
            Collector walked(0);
            new_board(side);
            count_queens(task_for(side, amount, walked));
            EXPECT_EQ(count_few_queens(side, amount), std::to_string(walked.count)) << amount << " queens on " << side;
        }
}

// Counted as the listing would list them: none for no queens or fewer;
// other amounts are left to the walk.
TEST(FewQueensTest, AnswersOnlyTwoAndThree) {
    struct Case {
        int side, amount;
        std::optional<std::string> count;
    };
    const Case cases[] = {
        {8, 0, "0"},
        {8, -1, "0"},
        {0, 2, "0"},
        {2, 2, "0"},
        {2, 3, "0"},
        {8, 1, std::nullopt},
        {8, 4, std::nullopt},
        {1000, 5, std::nullopt},
        // C(10^6, 2) = 499,999,500,000 pairs less the 1,664,667,000 that
        // attack: 999,000,000 on rows and columns, twice 2 C(1000, 3) +
        // C(1000, 2) on the diagonals.
        {1000, 2, "498334833000"},
    };
    for (const Case& c : cases) EXPECT_EQ(count_few_queens(c.side, c.amount), c.count) << c.amount << " on " << c.side;
}

// A placement of queens on an even board and its mirror image are two, and
// exactly one of them has its first figure on the left half: twice the
// count of those is the count of all.
TEST(MirrorTest, HalfTheQueensWalkCountsThemAll) {
    const SideTables none;
    for (int side = 2; side <= 12; side += 2)
        for (int amount = 1; amount <= side; amount += (side > 8 ? 3 : 1)) {
            new_board(side);
            CountRun::Setup setup;
            setup.parts = {{place_queens, cell_key, cell_keys, rows_may_hold}, side, amount, &none};
            setup.jobs = 3;
            setup.scale = 2;
            setup.share = [side](Part part, std::size_t) { return left_half(std::move(part), side); };
            CountRun halved(std::move(setup));
            halved.run(search_board());
            EXPECT_EQ(halved.counted(),
                      static_cast<std::uint64_t>(searched({"queen", place_queens, nullptr, nullptr}, side, amount)))
                << amount << " queens on " << side;
        }
}

}  // namespace
}  // namespace chess::testing
