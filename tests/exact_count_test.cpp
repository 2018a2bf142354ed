// The counts that need no walk: each the number of placements the search
// finds, for every kind, every even side up to 8 and every amount around
// what fits; beside the search on larger boards where both are quick; and
// past 64 bits against the same numbers made another way. Then the queens'
// count from half of the walk, against the whole walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "counting/exact_count.h"
#include "counting/few_queens.h"
#include "counting/queens_count.h"
#include "search/search.h"
#include "workers/parallel_search.h"
#include "workers/parts.h"
#include "workers/run_outputs.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    PlaceFigures place;
    std::optional<std::string> (*exact)(int n, int amount);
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
                const auto exact = kind.exact(side, amount);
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
                EXPECT_EQ(kind.exact(side, amount), std::to_string(searched(kind, side, amount)))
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
            CountingOutput halved(2);
            ParallelSearch(place_queens, side, amount, none, 3, halved, std::chrono::milliseconds(0))
                .run_jobs(search_board(), left_half({Job{}}, side));
            EXPECT_EQ(halved.counted(),
                      static_cast<std::uint64_t>(searched({"queen", place_queens, nullptr, nullptr}, side, amount)))
                << amount << " queens on " << side;
        }
}

}  // namespace
}  // namespace chess::testing
