// The listing's decisions that depend on time, driven by a clock of the
// test's: when the first worker starts, how many more start, when a step is
// taken back, and when the head hands over a partial chunk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

#include "workers/policy.h"

namespace chess {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct TestClock final : Clock {
    nanoseconds at{milliseconds(1000)};
    nanoseconds now() const override { return at; }
};

// One look of the main thread: how far the clock has moved since the last,
// the blocks found by then, and how long the outputs have waited for the
// searches all told; what the policy is to answer.
struct Look {
    milliseconds after;
    std::uint64_t found;
    microseconds waited;
    ListingPolicy::Step expected;
};

struct ListingCase {
    const char* name;
    std::vector<Look> looks;
};

constexpr int all = ListingPolicy::Step{}.walking;

// On 8 threads, with the first worker after 1 ms of waiting.
const ListingCase listings[] = {
    // The outputs are the limit: they seldom wait, and no worker starts.
    {"WriterBound",
     {{milliseconds(1), 1000, microseconds(10), {}},
      {milliseconds(10), 20000, microseconds(500), {}},
      {milliseconds(100), 200000, microseconds(900), {}},
      {milliseconds(1000), 2000000, microseconds(200000), {}}}},
    // The search is the limit: one worker once the outputs have waited a
    // millisecond and a quarter of the time; then as many again at each
    // step that made blocks come 15 % faster, until the threads are all
    // started or two steps in a row do not pay.
    {"SearchBound",
     {{milliseconds(2), 10, microseconds(400), {}},
      {milliseconds(2), 20, microseconds(1500), {1, all}},
      {milliseconds(4), 40, microseconds(3000), {}},
      {milliseconds(6), 100, microseconds(5000), {2, all}},
      {milliseconds(10), 300, microseconds(8000), {4, all}},
      {milliseconds(20), 900, microseconds(15000), {0, all}},
      {milliseconds(20), 1500, microseconds(20000), {0, all}},
      {milliseconds(200), 50000, microseconds(150000), {0, all}}}},
    // A listing of a few dozen milliseconds grows every 2 ms, so that its
    // threads have started well before it ends.
    {"ShortListing",
     {{milliseconds(2), 20, microseconds(1500), {1, all}},
      {milliseconds(2), 60, microseconds(2500), {2, all}},
      {milliseconds(1), 100, microseconds(3000), {}},
      {milliseconds(2), 200, microseconds(3500), {4, all}}}},
    // A step that makes the listing slower is taken back: only the workers
    // started before it walk from then on.
    {"GrowthSlowsIt",
     {{milliseconds(4), 100, microseconds(1500), {1, all}},
      {milliseconds(8), 400, microseconds(3000), {2, all}},
      {milliseconds(12), 500, microseconds(6000), {0, 1}},
      {milliseconds(100), 5000, microseconds(60000), {0, 1}}}},
    // While no block has come, every step pays: more threads walk more of
    // the way to the first.
    {"NoBlockYet",
     {{milliseconds(4), 0, microseconds(4000), {1, all}},
      {milliseconds(8), 0, microseconds(12000), {2, all}},
      {milliseconds(8), 0, microseconds(20000), {4, all}},
      {milliseconds(20), 0, microseconds(40000), {0, all}}}},
};

// Cases print as their names in test listings, not as raw bytes.
void PrintTo(const ListingCase& listing, std::ostream* out) { *out << listing.name; }

class ListingPolicyTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingPolicyTest, StartsAndKeepsTheWorkersThatPay) {
    TestClock clock;
    ListingPolicy policy(clock, {8, milliseconds(1), microseconds(200)});
    int started = 0;
    for (std::size_t i = 0; i < GetParam().looks.size(); ++i) {
        const Look& look = GetParam().looks[i];
        clock.at += look.after;
        const ListingPolicy::Step step = policy.step(look.found, look.waited, started);
        EXPECT_EQ(step.start, look.expected.start) << "look " << i;
        EXPECT_EQ(step.walking, look.expected.walking) << "look " << i;
        started += step.start;
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingPolicyTest, ::testing::ValuesIn(listings),
                         [](const ::testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

TEST(ListingPolicyTest, StartsEveryWorkerAtOnceWhenToldTo) {
    TestClock clock;
    ListingPolicy policy(clock, {8, nanoseconds(0), microseconds(200)});
    EXPECT_EQ(policy.step(0, nanoseconds(0), 0).start, 7);
    clock.at += milliseconds(100);
    EXPECT_EQ(policy.step(100, milliseconds(50), 7).start, 0);
}

TEST(ListingPolicyTest, OneThreadStartsNoWorker) {
    TestClock clock;
    ListingPolicy policy(clock, {1, milliseconds(1), microseconds(200)});
    clock.at += milliseconds(100);
    EXPECT_EQ(policy.step(0, milliseconds(100), 0).start, 0);
}

// The head hands over the chunk it is filling once the outputs have waited
// for it a while; at a terminal, at once, looked at for every block.
TEST(ListingPolicyTest, HandsOverAPartialChunkOnceTheOutputsHaveWaited) {
    TestClock clock;
    const ListingPolicy file(clock, {8, milliseconds(1), microseconds(200)});
    EXPECT_FALSE(file.hands_over_partial(nanoseconds(0)));
    EXPECT_FALSE(file.hands_over_partial(microseconds(199)));
    EXPECT_TRUE(file.hands_over_partial(microseconds(200)));
    EXPECT_FALSE(file.asks_at_every_block());
    const ListingPolicy terminal(clock, {8, milliseconds(1), nanoseconds(0)});
    EXPECT_FALSE(terminal.hands_over_partial(nanoseconds(0)));
    EXPECT_TRUE(terminal.hands_over_partial(nanoseconds(1)));
    EXPECT_TRUE(terminal.asks_at_every_block());
}

}  // namespace
}  // namespace chess
