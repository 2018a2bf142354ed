// The lower bounds on placements that stand in for an estimate whose probes
// reach none: never above the exact count, and far from trivial on large
// boards near the most figures that fit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "counting/exact_count.h"
#include "estimate/least_placements.h"

namespace chess {
namespace {

constexpr double none = -std::numeric_limits<double>::infinity();

double log10_of(const std::string& digits) { return std::log10(std::stod(digits)); }

// Every amount that fits on the small boards the tables count at once.
TEST(LeastPlacementsTest, NeverAboveTheExactCount) {
    struct Kind {
        const char* name;
        std::optional<std::string> (*exact)(int, int, int);
        double (*least)(int, int);
        int largest_side, cells_per_figure;
    };
    for (const Kind kind : {Kind{"kings", &count_kings, &least_kings_log10, 8, 4},
                            Kind{"knights", &count_knights, &least_knights_log10, 6, 2}}) {
        for (int side = 2; side <= kind.largest_side; side += 2) {
            for (int amount = 0; amount <= side * side / kind.cells_per_figure; ++amount) {
                const std::optional<std::string> exact = kind.exact(side, amount, 1);
                ASSERT_TRUE(exact.has_value());
                EXPECT_LE(kind.least(side, amount), log10_of(*exact) + 1e-9)
                    << side << " x " << side << ", " << amount << " " << kind.name;
            }
        }
    }
}

// 400 kings on 40 x 40 fill every row of 2 x 2 squares: 21 ways in each of
// the 20 rows; a king alone, either cell of the top row of any square.
TEST(LeastPlacementsTest, LargeWhereTheProbesFindNothing) {
    EXPECT_NEAR(least_kings_log10(40, 400), 20 * std::log10(21.0), 1e-9);
    EXPECT_NEAR(least_kings_log10(40, 1), std::log10(800.0), 1e-9);  // either cell of a top row
    EXPECT_GT(least_kings_log10(100, 2500), 85);
    EXPECT_NEAR(least_knights_log10(10, 50), std::log10(2.0), 1e-9);
    EXPECT_NEAR(least_knights_log10(10, 1), std::log10(100.0), 1e-9);
    EXPECT_EQ(least_kings_log10(8, 0), 0);
    EXPECT_EQ(least_knights_log10(0, 0), 0);
}

TEST(LeastPlacementsTest, NoneForMoreThanFit) {
    EXPECT_EQ(least_kings_log10(4, 5), none);
    EXPECT_EQ(least_kings_log10(0, 1), none);
    EXPECT_EQ(least_knights_log10(4, 9), none);
    EXPECT_EQ(least_kings_log10(4, -1), none);
}

}  // namespace
}  // namespace chess
