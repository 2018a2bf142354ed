// What a run comes to, from an estimate, an exact count and the walk's pace.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "board/block.h"
#include "estimate/walk_tree.h"
#include "forecast/forecast.h"

namespace chess {
namespace {

WalkEstimate estimated(double results, double levels, std::uint64_t complete) {
    WalkEstimate e;
    e.results = Magnitude::of(results);
    e.levels = Magnitude::of(levels);
    e.probes = 64;
    e.complete = complete;
    return e;
}

Forecast::Setup listing_of(int side, int threads) {
    Forecast::Setup setup;
    setup.side = side;
    setup.threads = threads;
    return setup;
}

// An exact count is the total, whatever the probes say; the walk's time is
// its levels at the pace of its threads; a listing's file is its blocks.
TEST(ForecastTest, AnExactCountIsTheTotalAndTheLevelsGiveTheTime) {
    const Outlook outlook = outlook_of(estimated(2e7, 1.2e8, 200), 3e7, std::string("32572756"), listing_of(10, 4));
    EXPECT_TRUE(outlook.known && outlook.exact);
    EXPECT_EQ(outlook.results, "32572756");
    EXPECT_NEAR(outlook.results_log10, std::log10(32572756.0), 1e-9);
    EXPECT_NEAR(outlook.walk_seconds, 1.0, 1e-9);
    EXPECT_NEAR(outlook.file_bytes_log10, std::log10(32572756.0 * static_cast<double>(block_bytes(10))), 1e-9);
}

// A part of a count, or a half counted for two, walks its share; a count
// writes no file; probes that never completed a placement tell nothing.
TEST(ForecastTest, AShareOfTheWalkAndProbesThatTellNothing) {
    Forecast::Setup count = listing_of(100, 1);
    count.counting = true;
    count.results_share = 0.25;
    count.walk_share = 0.125;
    const Outlook part = outlook_of(estimated(4e14, 8e12, 16), 1e6, std::nullopt, count);
    EXPECT_TRUE(part.known);
    EXPECT_FALSE(part.exact);
    EXPECT_NEAR(part.results_log10, std::log10(1e14), 1e-9);
    EXPECT_NEAR(part.walk_seconds, 1e6, 1e-3);
    EXPECT_EQ(part.file_bytes_log10, 0);
    const Outlook none = outlook_of(estimated(0, 3.6e7, 0), 3e7, std::nullopt, listing_of(24, 1));
    EXPECT_FALSE(none.known);
    EXPECT_EQ(none.walk_seconds, 0);
}

// Where the probes tell nothing, a lower bound on the whole walk's results
// bounds its time: each level entered counts at most eight results on every
// cell. A part of a count has no such bound, nor is one needed where the
// probes tell.
TEST(ForecastTest, ALowerBoundGivesTheLeastTimeWhereTheProbesTellNothing) {
    Forecast::Setup count = listing_of(20, 2);
    count.counting = true;
    count.least_results_log10 = 30;
    const Outlook bounded = outlook_of(estimated(0, 3.6e7, 0), 1e6, std::nullopt, count);
    EXPECT_FALSE(bounded.known);
    EXPECT_EQ(bounded.least_results_log10, 30);
    EXPECT_NEAR(bounded.least_walk_log10, 30 - std::log10(8 * 400.0 * 1e6 * 2), 1e-9);
    EXPECT_EQ(outlook_of(estimated(4e14, 8e12, 16), 1e6, std::nullopt, count).least_walk_log10,
              -std::numeric_limits<double>::infinity());
    count.results_share = 0.5;
    EXPECT_EQ(outlook_of(estimated(0, 3.6e7, 0), 1e6, std::nullopt, count).least_walk_log10,
              -std::numeric_limits<double>::infinity());
}

// The pace is the walk's own, timed for as long as asked even where the
// walk finds nothing for ages, and nothing where it ends at once.
TEST(ForecastTest, TheWalksPaceIsTimedOnTheWalkItself) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_GT(walk_pace(probed_queens, 40, 40, std::chrono::milliseconds(20)), 1e5);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(walk_pace(probed_queens, 4, 4, std::chrono::milliseconds(20)), 0);
}

// Memory that runs out for the probes, beside a walk that has nearly filled
// a limit, leaves the run without an outlook, and running: the thread that
// probes ends as it would have.
int keys_that_cannot_be_had(int /*side*/) { throw std::bad_alloc(); }

TEST(ForecastTest, ProbesOutOfMemoryLeaveTheRunAsItIs) {
    Forecast::Setup setup = listing_of(8, 1);
    setup.search = probed_queens;
    setup.search.keys_of = keys_that_cannot_be_had;
    setup.amount = 8;
    const auto started = std::chrono::steady_clock::now();
    {
        const Forecast forecast(setup);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for its probes to begin
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
}  // namespace chess
