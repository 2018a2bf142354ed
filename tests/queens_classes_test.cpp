// n queens on an n x n board counted by the board's symmetries: the totals
// against the queens' search and the known counts, the classes against a
// count of every placement's images, the parts and the threads against the
// whole, and a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "counting/queens_classes.h"
#include "search/search.h"
#include "signals/stop.h"

namespace chess::testing {
namespace {

// Every placement of n queens on the board of side n, by the search.
std::vector<Placement> placements_of(int n) {
    Collector collected(static_cast<std::size_t>(-1));
    new_board(n);
    place_queens(task_for(n, n, collected));
    return collected.placements;
}

// The classes of `placements` under the eight symmetries of the square,
// each placement's least image standing for its class.
std::uint64_t classes_of(const std::vector<Placement>& placements, int n) {
    const auto image = [n](std::pair<int, int> cell, int g) -> std::pair<int, int> {
        auto [r, c] = cell;
        if ((g & 1) != 0) c = n - 1 - c;
        if ((g & 2) != 0) r = n - 1 - r;
        if ((g & 4) != 0) std::swap(r, c);
        return {r, c};
    };
    std::set<Placement> least;
    for (const Placement& placement : placements) {
        Placement first = placement;
        for (int g = 1; g < 8; ++g) {
            Placement seen;
            for (const auto& cell : placement) seen.push_back(image(cell, g));
            std::sort(seen.begin(), seen.end());
            first = std::min(first, seen);
        }
        least.insert(first);
    }
    return least.size();
}

// On boards the search walks at once, the placements it finds and their
// classes by every image of each.
TEST(QueensByClassesTest, CountsWhatTheSearchFindsAndItsClasses) {
    for (int n = 1; n <= 10; ++n) {
        const std::vector<Placement> placements = placements_of(n);
        const QueensCount count = count_queens_by_classes(n, 2);
        EXPECT_TRUE(count.whole);
        EXPECT_EQ(count.total, placements.size()) << n << " queens";
        EXPECT_EQ(count.classes, classes_of(placements, n)) << n << " queens";
    }
}

// Larger boards against the queens' search, and against the counts every
// table of them gives, with the classes of 8 and 10.
TEST(QueensByClassesTest, CountsTheKnownTotals) {
    for (const int n : {11, 12}) {
        Collector walked(0);
        new_board(n);
        place_queens(task_for(n, n, walked));
        EXPECT_EQ(count_queens_by_classes(n, 4).total, static_cast<std::uint64_t>(walked.count)) << n << " queens";
    }
    struct Known {
        int n;
        std::uint64_t total, classes;
    };
    const Known known[] = {
        {8, 92, 12}, {10, 724, 92}, {13, 73712, 0}, {14, 365596, 0}, {15, 2279184, 0}, {16, 14772512, 0},
    };
    for (const Known& k : known) {
        const QueensCount count = count_queens_by_classes(k.n, 4);
        EXPECT_EQ(count.total, k.total) << k.n << " queens";
        if (k.classes != 0) {
            EXPECT_EQ(count.classes, k.classes) << k.n << " queens";
        }
        // A class holds at most eight placements, and at least two: no
        // reflection keeps a placement of more than one queen.
        EXPECT_GE(count.classes * 8, count.total) << k.n << " queens";
        EXPECT_LE(count.classes * 2, count.total) << k.n << " queens";
    }
}

// Each piece's completions joined from the placements of its two halves
// (their pairs counted eight, four and one word at a time), joined with
// memory for a few of them at a time (so that pieces are split by a row
// taken ahead, walked where that is not enough, and paired a share at a
// time), and walked row by row: the same totals and classes, on every
// board from those too small to split to those whose halves are many.
TEST(QueensByClassesTest, JoinedAndWalkedCountAlike) {
    for (int n = 1; n <= 14; ++n) {
        const QueensCount walked = count_queens_by_classes(n, 2, {}, {}, QueensWay::walked);
        for (const QueensWay way : {QueensWay::fastest, QueensWay::four_wide, QueensWay::small_shares}) {
            const QueensCount joined = count_queens_by_classes(n, 2, {}, {}, way);
            EXPECT_EQ(joined.total, walked.total) << n << " queens, way " << static_cast<int>(way);
            EXPECT_EQ(joined.classes, walked.classes) << n << " queens, way " << static_cast<int>(way);
        }
    }
    // A board whose joins' lists run long: vectors whose last ones are short.
    const std::uint64_t sixteen = 14772512;
    EXPECT_EQ(count_queens_by_classes(16, 4, {}, {}, QueensWay::four_wide).total, sixteen);
    EXPECT_EQ(count_queens_by_classes(16, 4, {}, {}, QueensWay::small_shares).total, sixteen);
    const QueensCount part = count_queens_by_classes(16, 4, {3, 7}, {}, QueensWay::walked);
    EXPECT_EQ(part.total, count_queens_by_classes(16, 4, {3, 7}).total);
}

// Boards without a placement, and sides beyond those counted by classes.
TEST(QueensByClassesTest, CountsNoneWhereNoneStand) {
    for (const int n : {0, 2, 3, largest_side_by_classes + 1}) {
        const QueensCount count = count_queens_by_classes(n, 2);
        EXPECT_EQ(count.total, 0U) << n;
        EXPECT_EQ(count.classes, 0U) << n;
    }
    EXPECT_EQ(queens_pieces(2), 0U);
    EXPECT_EQ(queens_pieces(largest_side_by_classes + 1), 0U);
}

// Part I of M is every M-th piece from the I-th: the parts add up to the
// whole, totals and classes, for any M, more parts than pieces too.
TEST(QueensByClassesTest, PartsAddUpToTheWhole) {
    for (const int n : {8, 12}) {
        const QueensCount whole = count_queens_by_classes(n, 3);
        const auto pieces = static_cast<int>(queens_pieces(n));
        ASSERT_GT(pieces, 64);
        std::vector<int> counts{1, 2, 3, 7, 64};
        if (n == 8) counts.insert(counts.end(), {pieces, pieces + 5});
        for (const int parts : counts) {
            std::uint64_t total = 0, classes = 0, empty = 0;
            for (int i = 1; i <= parts; ++i) {
                const QueensCount part = count_queens_by_classes(n, 2, {i, parts});
                EXPECT_TRUE(part.whole);
                total += part.total;
                classes += part.classes;
                if (part.total == 0) ++empty;
            }
            EXPECT_EQ(total, whole.total) << parts << " parts of " << n << " queens";
            EXPECT_EQ(classes, whole.classes) << parts << " parts of " << n << " queens";
            if (parts > pieces) {
                EXPECT_GE(empty, static_cast<std::uint64_t>(parts - pieces));
            }
        }
    }
}

// However many threads count, the counts are the same.
TEST(QueensByClassesTest, AnyThreadsGiveTheSameCounts) {
    const QueensCount alone = count_queens_by_classes(13, 1);
    EXPECT_EQ(alone.total, 73712U);
    for (const int jobs : {2, 3, 8, 40}) {
        const QueensCount spread = count_queens_by_classes(13, jobs);
        EXPECT_EQ(spread.total, alone.total) << jobs << " threads";
        EXPECT_EQ(spread.classes, alone.classes) << jobs << " threads";
    }
}

// The calling thread ticks with the count so far while the threads count;
// a stop ends the count with what it has counted, not the whole.
TEST(QueensByClassesTest, TicksAndEndsOnAStop) {
    std::vector<std::uint64_t> ticks;
    const QueensCount count = count_queens_by_classes(16, 1, {}, [&ticks](std::uint64_t counted) {
        ticks.push_back(counted);
        if (counted > 0) stop_state.signal = SIGINT;
    });
    stop_state.reset();
    EXPECT_FALSE(count.whole);
    EXPECT_LT(count.total, 14772512U);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    EXPECT_LE(ticks.back(), count.total);
}

// Where no thread can start, the calling thread counts it all.
TEST(QueensByClassesTest, CountsOnTheCallingThreadWhereNoThreadStarts) {
    limit_thread_starts(0);
    const QueensCount count = count_queens_by_classes(12, 4);
    limit_thread_starts(-1);
    EXPECT_TRUE(count.whole);
    EXPECT_EQ(count.total, 14200U);
}

}  // namespace
}  // namespace chess::testing
