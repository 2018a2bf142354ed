// The progress line's text, and when it is drawn, redrawn and cleared.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

TEST(ProgressTest, RoughNumbersAndTimesReadAsAPersonSaysThem) {
    const struct {
        double log10;
        const char* text;
    } numbers[] = {
        {0, "1"},      {std::log10(87.4), "87"}, {std::log10(12345), "12,000"},   {std::log10(999999), "1,000,000"},
        {6, "1·10^6"}, {14.5, "3·10^14"},        {std::log10(9.7e20), "1·10^21"}, {2155.3, "2·10^2155"}};
    for (const auto& c : numbers) EXPECT_EQ(rough_number(c.log10), c.text) << c.log10;
    const struct {
        double seconds;
        const char* text;
    } times[] = {{0.2, "1 s"},           {40, "40 s"},          {125, "2 min"},
                 {3 * 3600, "3 h"},      {2 * 86400, "2 days"}, {5 * 3.15576e7, "5 years"},
                 {3e25, "1·10^18 years"}};
    for (const auto& c : times) EXPECT_EQ(rough_time(c.seconds), c.text) << c.seconds;
}

// A known total gives the share done and the time left at the pace so far;
// an estimate says it is one; before the first result the time is the
// outlook's; an estimate the walk has passed says nothing more.
TEST(ProgressTest, TheLineSaysTheShareDoneAndTheTimeLeftWhereTheTotalIsKnown) {
    Outlook exact;
    exact.known = exact.exact = true;
    exact.results = "400";
    exact.results_log10 = std::log10(400.0);
    EXPECT_EQ(progress_text({true, 100, 0}, 40, exact),
              "chess-figures: counted 100 placements, 40 s, 2 per second, 25 %, about 2 min left");
    Outlook about;
    about.known = true;
    about.results_log10 = 14.5;
    about.walk_seconds = 3 * 86400;
    EXPECT_EQ(
        progress_text({false, 0, 0}, 3, about),
        "chess-figures: 0 results, 0 B, 3 s, 0 B/s, about 3·10^14 results in all, under 0.01 %, about 3 days left");
    about.results_log10 = 3;
    EXPECT_EQ(progress_text({true, 250, 0}, 10, about),
              "chess-figures: counted 250 placements, 10 s, 25 per second, about 1,000 placements in all, about 25 %, "
              "about 30 s left");
    EXPECT_EQ(progress_text({true, 2000, 0}, 10, about),
              "chess-figures: counted 2,000 placements, 10 s, 200 per second");
    // A table's steps tell the share done and the time left on their own.
    EXPECT_EQ(progress_text({true, 0, 0, 720, 2880}, 12),
              "chess-figures: counting by a table, 720 of 2,880 steps, 12 s, 25 %, about 36 s left");
    EXPECT_EQ(progress_text({true, 0, 0, 0, 2880}, 1), "chess-figures: counting by a table, 0 of 2,880 steps, 1 s");
}

// Where the whole line does not fit the width, the rate goes first, then
// the totals, the bytes, the time so far, the program's name, the share done
// and the time left; where not even the results fit, there is no line. A
// "·" takes one column.
TEST(ProgressTest, TheLineDropsItsLeastNeededFieldsToFitTheWidth) {
    Outlook about;
    about.known = true;
    about.results_log10 = 14.5;
    about.walk_seconds = 3 * 86400;
    const Progress listing{false, 1234567, 2'160'000'000};
    const std::string whole =
        "chess-figures: 1,234,567 results, 2.1 GB, 12 s, 172 MB/s, about 3·10^14 results in all, under 0.01 %, "
        "about 101 years left";
    EXPECT_EQ(progress_text(listing, 12.5, about, 0), whole);
    EXPECT_EQ(progress_text(listing, 12.5, about, columns_of(whole)), whole);
    const struct {
        std::size_t width;
        const char* text;
    } cases[] = {
        {columns_of(whole) - 1,
         "chess-figures: 1,234,567 results, 2.1 GB, 12 s, about 3·10^14 results in all, under 0.01 %, about 101 "
         "years left"},
        {90, "chess-figures: 1,234,567 results, 2.1 GB, 12 s, under 0.01 %, about 101 years left"},
        {80, "chess-figures: 1,234,567 results, 12 s, under 0.01 %, about 101 years left"},
        {70, "chess-figures: 1,234,567 results, under 0.01 %, about 101 years left"},
        {60, "1,234,567 results, under 0.01 %, about 101 years left"},
        {40, "1,234,567 results, about 101 years left"},
        {38, "1,234,567 results"},
        {17, "1,234,567 results"},
        {16, ""},
        {1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progress_text(listing, 12.5, about, c.width), c.text) << c.width;
        EXPECT_LE(columns_of(c.text), c.width);
    }
    EXPECT_EQ(progress_text({true, 1234567, 0}, 12.0, {}, 50), "chess-figures: counted 1,234,567 placements, 12 s");
    EXPECT_EQ(progress_text({true, 0, 0, 720, 2880}, 12, {}, 80),
              "chess-figures: counting by a table, 720 of 2,880 steps, 25 %, about 36 s left");
    EXPECT_EQ(progress_text({true, 0, 0, 720, 2880}, 12, {}, 72), "720 of 2,880 steps, 25 %, about 36 s left");
    EXPECT_EQ(progress_text({true, 0, 0, 720, 2880}, 12, {}, 37), "720 of 2,880 steps, about 36 s left");
}

TEST(ProgressTest, ColumnsCountCharactersNotBytes) {
    EXPECT_EQ(columns_of(""), 0U);
    EXPECT_EQ(columns_of("3·10^14"), 7U);
    EXPECT_EQ(columns_of("Result №"), 8U);
}

// Words go whole onto lines of the width; a word longer than a line is cut.
TEST(ProgressTest, WarningsWrapAtBlanksToTheWidth) {
    const std::string text = "chess-figures: this count takes about 35 years at its pace so far";
    EXPECT_EQ(wrapped(text, 0), text + "\n");
    EXPECT_EQ(wrapped(text, 200), text + "\n");
    EXPECT_EQ(wrapped(text, 20), "chess-figures: this\ncount takes about 35\nyears at its pace so\nfar\n");
    EXPECT_EQ(wrapped(text, 19), "chess-figures: this\ncount takes about\n35 years at its\npace so far\n");
    EXPECT_EQ(wrapped("a verylongpath/figure b", 6), "a\nverylo\nngpath\n/figur\ne b\n");
    EXPECT_EQ(wrapped("3·10^14 ·", 7), "3·10^14\n·\n");
    for (std::size_t width = 1; width < 30; ++width) {
        const std::string lines = wrapped(text, width);
        std::size_t start = 0;
        for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
            EXPECT_LE(columns_of(std::string_view(lines).substr(start, end - start)), width) << lines;
            start = end + 1;
        }
        EXPECT_EQ(start, lines.size());
    }
}

TEST(ProgressTest, WarningsTellOfAListingOverAGigabyteAndOfAWalkOverAnHour) {
    Outlook exact;
    exact.known = exact.exact = true;
    exact.results = "32572756";
    exact.results_log10 = std::log10(32572756.0);
    exact.file_bytes_log10 = std::log10(32572756.0 * 460);
    exact.free_bytes = 85e9;
    EXPECT_EQ(
        size_warning(exact, "figure"),
        "this listing writes 32,572,756 results, 14 GB, to figure, which has 85 GB free; Ctrl-C stops it cleanly");
    Outlook about;
    about.known = true;
    about.results_log10 = 9.3;
    about.file_bytes_log10 = 12.2;
    EXPECT_EQ(size_warning(about, "out/figure"),
              "this listing writes about 2·10^9 results, about 1.5 TB, to out/figure; Ctrl-C stops it cleanly");
    about.file_bytes_log10 = 8.9;
    EXPECT_EQ(size_warning(about, "figure"), "");
    // At 1,000 placements a second, 4·10^6 in all take over an hour.
    about.results_log10 = std::log10(4e6);
    EXPECT_EQ(time_warning({true, 1000, 0}, 1, about),
              "this count takes about 67 min at its pace so far; Ctrl-C stops it cleanly");
    about.results_log10 = std::log10(3e6);
    EXPECT_EQ(time_warning({true, 1000, 0}, 1, about), "");
    EXPECT_EQ(time_warning({false, 0, 0}, 1, Outlook{}), "");
}

// Where the estimate knows nothing, a lower bound whose least time passes a
// thousand years says the walk cannot end, its figures rounded down.
TEST(ProgressTest, AWalkThatCannotEndInAnyLifetimeIsToldSo) {
    Outlook bounded;
    bounded.least_results_log10 = std::log10(2.78e26);
    bounded.least_walk_log10 = std::log10(1.9e7 * 365.25 * 24 * 3600);
    EXPECT_EQ(time_warning({true, 1000, 0}, 10, bounded),
              "this count cannot end in any lifetime: at least 2·10^26 placements, more than 1·10^7 years at its "
              "pace; Ctrl-C stops it cleanly");
    EXPECT_EQ(time_warning({false, 10, 4000}, 10, bounded),
              "this listing cannot end in any lifetime: at least 2·10^26 results, more than 1·10^7 years at its "
              "pace; Ctrl-C stops it cleanly");
    bounded.least_walk_log10 = std::log10(1500.5 * 365.25 * 24 * 3600);
    EXPECT_EQ(time_warning({true, 1000, 0}, 10, bounded),
              "this count cannot end in any lifetime: at least 2·10^26 placements, more than 1,500 years at its "
              "pace; Ctrl-C stops it cleanly");
    bounded.least_walk_log10 = std::log10(900 * 365.25 * 24 * 3600);
    EXPECT_EQ(time_warning({true, 1000, 0}, 10, bounded), "");
    bounded.least_walk_log10 = 20;
    bounded.known = true;  // the estimate's total holds instead
    bounded.results_log10 = 4;
    EXPECT_EQ(time_warning({true, 1000, 0}, 10, bounded), "");
}

// The warning comes once the outlook is there, as the others do, though
// the estimate knows no total.
TEST(ProgressTest, TheLifetimeWarningComesWithTheOutlook) {
    const ProgressLine::Clock::time_point start{};
    ProgressLine line;
    line.start(start);
    Outlook bounded;
    bounded.least_results_log10 = 40;
    bounded.least_walk_log10 = 30;
    line.set_outlook(bounded);
    EXPECT_EQ(line.warnings({true, 5, 0}, "figure", start + std::chrono::milliseconds(1000)),
              "chess-figures: this count cannot end in any lifetime: at least 1·10^40 placements, more than 3·10^22 "
              "years at its pace; Ctrl-C stops it cleanly\n");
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

// The line waits a little for an outlook on its way, and the warnings come
// before it, each once, on lines of their own.
TEST(ProgressTest, WarningsComeOnceBeforeTheLineThatWaitsForThem) {
    const Clock::time_point start{};
    ProgressLine line;
    line.start(start);
    line.expect_outlook();
    EXPECT_EQ(line.warnings({true, 5, 0}, "figure", start + milliseconds(1000)), "");
    EXPECT_EQ(line.update({true, 5, 0}, start + milliseconds(1000)), "");
    Outlook outlook;
    outlook.known = true;
    outlook.results_log10 = 12;
    line.set_outlook(outlook);
    EXPECT_EQ(std::string(line.warnings({true, 1000, 0}, "figure", start + milliseconds(1100))),
              "chess-figures: this count takes about 35 years at its pace so far; Ctrl-C stops it cleanly\n");
    EXPECT_EQ(line.update({true, 1000, 0}, start + milliseconds(1100)).substr(0, 40),
              "\rchess-figures: counted 1,000 placements");
    EXPECT_EQ(line.warnings({true, 2000, 0}, "figure", start + milliseconds(2000)), "");
    // Without an outlook the line shows half a second late.
    ProgressLine waiting;
    waiting.start(start);
    waiting.expect_outlook();
    EXPECT_EQ(waiting.update({true, 5, 0}, start + milliseconds(1499)), "");
    EXPECT_NE(waiting.update({true, 5, 0}, start + milliseconds(1500)), "");
}

// In a window of known width the line leaves its last three columns free,
// for the cursor and the echo of a ^C, and its blanks cover no more than the
// row: a window made narrower gets a shorter line, and one too narrow for
// even the results takes the line off.
TEST(ProgressTest, TheLineFitsTheWindowAndFollowsItsChanges) {
    const Clock::time_point start{};
    ProgressLine line;
    line.start(start);
    line.set_width(70);
    EXPECT_EQ(std::string(line.update({true, 123456, 0}, start + milliseconds(1000))),
              "\rchess-figures: counted 123,456 placements, 1 s, 123,456 per second");
    // The terminal has rewrapped the line of 67 columns onto two rows of 50,
    // then the line of 47 onto three of 20: their rows are erased.
    line.set_width(50);
    EXPECT_EQ(std::string(line.update({true, 123456, 0}, start + milliseconds(2000))),
              "\r\x1b[1A\x1b[J\rchess-figures: counted 123,456 placements, 2 s");
    line.set_width(20);
    EXPECT_EQ(std::string(line.update({true, 123456, 0}, start + milliseconds(3000))), "\r\x1b[2A\x1b[J");
    EXPECT_EQ(line.clear(), "");
    // Within the window, a shorter line is padded, and the blanks stay on
    // the row.
    line.set_width(60);
    const std::string longer = "\rchess-figures: counted 123,456 placements, 4 s";
    EXPECT_EQ(std::string(line.update({true, 123456, 0}, start + milliseconds(4000))), longer);
    line.set_width(30);
    EXPECT_EQ(std::string(line.clear()), "\r\x1b[1A\x1b[J");
    EXPECT_EQ(std::string(line.update({true, 123456, 0}, start + milliseconds(4500))), "\rcounted 123,456 placements");
    // Widened, the blanks cover the line and the ^C after it.
    line.set_width(48);
    EXPECT_EQ(std::string(line.clear()), "\r" + std::string(26 + 2, ' ') + "\r");
    line.set_width(20);
    EXPECT_EQ(line.update({true, 123456, 0}, start + milliseconds(5000)), "");
    line.set_width(0);
    EXPECT_NE(line.update({true, 123456, 0}, start + milliseconds(6000)), "");
}

TEST(ProgressTest, NothingShowsUntilStarted) {
    ProgressLine line;
    EXPECT_EQ(line.update({false, 1, 1}, Clock::now()), "");
    EXPECT_EQ(line.clear(), "");
}

}  // namespace
}  // namespace chess
