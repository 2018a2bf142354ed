// Numbers of placements and levels far beyond a double, as the estimates
// of a walk's size keep them.
#include <gtest/gtest.h>

#include <cmath>

#include "estimate/magnitude.h"

namespace chess::testing {
namespace {

TEST(MagnitudeTest, HoldsNumbersFarBeyondADouble) {
    EXPECT_TRUE(Magnitude{}.is_zero());
    EXPECT_TRUE(Magnitude::of(0).is_zero());
    EXPECT_DOUBLE_EQ(Magnitude::of(1000).log10(), 3);
    const Magnitude huge = Magnitude::from_log(5000);  // some 10^2171
    EXPECT_EQ(huge.value(), HUGE_VAL);
    EXPECT_DOUBLE_EQ((huge * huge).ln(), 10000);
    EXPECT_TRUE((huge * Magnitude{}).is_zero());
    MagnitudeSum sum;
    sum.add(Magnitude{});
    EXPECT_TRUE(sum.total().is_zero());
    sum.add(huge);
    sum.add(Magnitude::of(1));
    sum.add(huge);
    EXPECT_NEAR(sum.total().ln(), 5000 + std::log(2.0), 1e-12);
    MagnitudeSum small;
    small.add(Magnitude::of(3));
    small.add(Magnitude::of(4));
    EXPECT_NEAR(small.total().value(), 7, 1e-12);
    small.add(sum);
    EXPECT_NEAR(small.total().ln(), 5000 + std::log(2.0), 1e-12);
}

}  // namespace
}  // namespace chess::testing
