// The searches spread over workers: whatever the number of threads, a
// listing's blocks are those of the single walk, in its order and numbered
// in it, and a count is the single walk's; a search cut into key ranges, or
// a count into parts, adds up to the whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "outputs/channel.h"
#include "search/search.h"
#include "workers/parallel_search.h"
#include "workers/parts.h"
#include "workers/run_outputs.h"
#include "writer/ordered_writer.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    PlaceFigures place;
    void (*prepare)(SideTables&, int);
};
const Kind queens{"queen", place_queens, nullptr}, rooks{"rook", place_rooks, nullptr},
    bishops{"bishop", place_bishops, nullptr}, kings{"king", place_kings, prepare_kings},
    knights{"knight", place_knights, prepare_knights};

struct Case {
    Kind kind;
    int side, amount;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.amount << " " << c.kind.name << " on " << c.side; }

std::string name_of(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.kind.name) + "_" + std::to_string(info.param.side) + "_" +
           std::to_string(info.param.amount);
}

SideTables tables_for(const Kind& kind, int side) {
    SideTables tables;
    if (kind.prepare != nullptr) kind.prepare(tables, side);
    return tables;
}

std::string file_text(FILE* file) {
    std::string text(static_cast<std::size_t>(::lseek(::fileno(file), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(::fileno(file), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    return text;
}

struct Listed {
    std::string results, console;
};

// The listing of a case on `jobs` threads, the workers starting at once, its
// blocks through an ordered writer into two files.
Listed list(const Case& c, int jobs) {
    FILE* results = std::tmpfile();
    FILE* console = std::tmpfile();
    Channel results_channel, console_channel;
    results_channel.attach(::fileno(results), false);
    console_channel.attach(::fileno(console), false);
    Listed listed;
    {
        OrderedWriter writer;
        writer.aim_at(&results_channel, &console_channel);
        Segment* first = writer.first_segment(0);
        const SideTables tables = tables_for(c.kind, c.side);
        new_board(c.side);
        ListingOutput listing(writer, jobs);
        ParallelSearch(c.kind.place, c.side, c.amount, tables, jobs, listing, std::chrono::milliseconds(0))
            .run(search_board(), first);
        writer.write_out();
    }
    listed.results = file_text(results);
    listed.console = file_text(console);
    std::fclose(results);
    std::fclose(console);
    return listed;
}

std::uint64_t count(const Case& c, int jobs, Part part = {}) {
    const SideTables tables = tables_for(c.kind, c.side);
    new_board(c.side);
    CountingOutput counts;
    ParallelSearch search(c.kind.place, c.side, c.amount, tables, jobs, counts, std::chrono::milliseconds(0));
    if (part.count > 1)
        search.run_jobs(search_board(), jobs_of_part(c.kind.place, c.side, c.amount, tables, part,
                                                     static_cast<std::size_t>(pieces_per_part * part.count)));
    else
        search.run(search_board(), nullptr);
    return counts.counted();
}

// Every kind on boards up to 10, at amounts of the count table whose
// listing stays small, and some where results are rare.
const Case cases[] = {
    {queens, 8, 8},   {queens, 8, 5},    {queens, 10, 10}, {rooks, 6, 4},     {rooks, 8, 3},  {bishops, 6, 5},
    {bishops, 8, 14}, {bishops, 10, 18}, {kings, 6, 3},    {kings, 6, 6},     {kings, 8, 16}, {knights, 4, 5},
    {knights, 6, 4},  {knights, 8, 28},  {knights, 8, 31}, {knights, 10, 50}, {kings, 4, 0},  {queens, 6, 0},
};

class ParallelListingTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelListingTest, IsTheSingleWalksWhateverTheThreads) {
    const Case& c = GetParam();
    const Listed alone = list(c, 1);
    EXPECT_EQ(alone.results, alone.console);
    for (const int jobs : {2, 3, 8}) {
        const Listed spread = list(c, jobs);
        EXPECT_TRUE(spread.results == alone.results) << jobs << " threads: the results differ";
        EXPECT_TRUE(spread.console == alone.console) << jobs << " threads: the console differs";
        EXPECT_TRUE(board_is_empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParallelListingTest, ::testing::ValuesIn(cases), name_of);

class ParallelCountTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelCountTest, IsTheSingleWalksAndAddsUpOverParts) {
    const Case& c = GetParam();
    const std::uint64_t whole = count(c, 1);
    EXPECT_EQ(count(c, 8), whole);
    for (const int parts : {2, 3, 7}) {
        std::uint64_t sum = 0;
        for (int i = 1; i <= parts; ++i) sum += count(c, 3, {i, parts});
        EXPECT_EQ(sum, whole) << parts << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParallelCountTest, ::testing::ValuesIn(cases), name_of);

// A search given a range of keys for its first figure finds the placements
// of that range, in order: ranges one after another find the whole walk's,
// one after another.
TEST(KeyRangeTest, RangesOneAfterAnotherFindTheWholeWalk) {
    for (const Case& c :
         {Case{queens, 6, 4}, Case{rooks, 6, 3}, Case{bishops, 6, 5}, Case{kings, 6, 4}, Case{knights, 6, 5}}) {
        const int keys = c.kind.place == place_bishops ? (2 * c.side - 1) * c.side : c.side * c.side;
        Collector whole(SIZE_MAX);
        new_board(c.side);
        c.kind.place(task_for(c.side, c.amount, whole));
        for (const int step : {1, 5, 13}) {
            Collector pieces(SIZE_MAX);
            for (int begin = 0; begin < keys; begin += step) {
                Task task = task_for(c.side, c.amount, pieces);
                task.keys = {begin, begin + step};
                c.kind.place(task);
            }
            EXPECT_EQ(pieces.placements, whole.placements) << c.kind.name << " in ranges of " << step;
        }
        EXPECT_TRUE(board_is_empty());
    }
}

}  // namespace
}  // namespace chess::testing
