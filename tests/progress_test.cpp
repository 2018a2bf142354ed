// The progress line's text, and when it is drawn, redrawn and cleared.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "outputs/progress.h"

namespace chess {
namespace {

TEST(ProgressTest, NumbersAreGroupedByThousands) {
    const struct {
        std::uint64_t number;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1234567, "1,234,567"},
                 {18446744073709551615ULL, "18,446,744,073,709,551,615"}};
    for (const auto& c : cases) EXPECT_EQ(grouped(c.number), c.text) << c.number;
}

TEST(ProgressTest, BytesAreInDecimalUnitsCutToTheirDigits) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {{0, "0 B"},        {999, "999 B"},     {1000, "1.0 kB"}, {9999, "9.9 kB"}, {999999, "999 kB"},
                 {180e6, "180 MB"}, {2.15e9, "2.1 GB"}, {3e12, "3.0 TB"}, {1e21, "1000 EB"}};
    for (const auto& c : cases) EXPECT_EQ(in_bytes(c.bytes), c.text) << c.bytes;
}

TEST(ProgressTest, TheLineSaysHowFarAListingOrACountGot) {
    EXPECT_EQ(progress_text({false, 1234567, 2'160'000'000}, 12.5),
              "chess-figures: 1,234,567 results, 2.1 GB, 12 s, 172 MB/s");
    EXPECT_EQ(progress_text({true, 1234567, 0}, 12.0),
              "chess-figures: counted 1,234,567 placements, 12 s, 102,880 per second");
}

using Clock = ProgressLine::Clock;
using std::chrono::milliseconds;

// After its first second the line is drawn at most four times a second,
// each time over the last one; clearing it blanks what was drawn.
TEST(ProgressTest, TheLineShowsAfterASecondAndIsRedrawnAtAFewTimesASecond) {
    const Clock::time_point start{};
    ProgressLine line;
    line.start(start);
    EXPECT_EQ(line.clear(), "");
    EXPECT_EQ(line.update({true, 5, 0}, start + milliseconds(999)), "");
    const std::string first(line.update({true, 123456, 0}, start + milliseconds(1000)));
    EXPECT_EQ(first, "\rchess-figures: counted 123,456 placements, 1 s, 123,456 per second");
    EXPECT_EQ(line.update({true, 123457, 0}, start + milliseconds(1249)), "");
    // A shorter line is padded with blanks over the end of the longer one.
    const std::string second = "\rchess-figures: counted 1 placements, 2 s, 0 per second";
    EXPECT_EQ(line.update({true, 1, 0}, start + milliseconds(2000)),
              second + std::string(first.size() - second.size(), ' '));
    std::string blank(first.size() + 3, ' ');  // two more for a ^C
    blank.front() = blank.back() = '\r';
    EXPECT_EQ(line.clear(), blank);
    EXPECT_EQ(line.clear(), "");
    line.stop();
    EXPECT_EQ(line.update({true, 1, 0}, start + milliseconds(5000)), "");
}

TEST(ProgressTest, NothingShowsUntilStarted) {
    ProgressLine line;
    EXPECT_EQ(line.update({false, 1, 1}, Clock::now()), "");
    EXPECT_EQ(line.clear(), "");
}

}  // namespace
}  // namespace chess
