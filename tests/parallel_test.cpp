// The searches spread over threads: whatever the threads, the window or the
// threads that fail to start, a listing's blocks are those of the single
// walk, in its order and numbered in it, and a stop leaves its first ones;
// a count is the single walk's, and its parts add up to it; the rest of a
// walk handed on, walked in its order, is exactly what the walk had left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/block.h"
#include "board_fixture.h"
#include "dialogue/placing.h"
#include "outputs/channel.h"
#include "search/search.h"
#include "signals/stop.h"
#include "workers/count_run.h"
#include "workers/listing.h"
#include "workers/part.h"

namespace chess::testing {
namespace {

struct Kind {
    const char* name;
    Walker walker;
    void (*prepare)(SideTables&, int);
};
const Kind queens{"queen", {place_queens, cell_key, cell_keys, rows_may_hold}, nullptr},
    rooks{"rook", {place_rooks, cell_key, cell_keys, rows_may_hold}, nullptr},
    bishops{"bishop", {place_bishops, bishop_key, bishop_keys, diagonals_may_hold}, nullptr},
    kings{"king", {place_kings, cell_key, cell_keys, kings_may_hold}, prepare_kings},
    knights{"knight", {place_knights, cell_key, cell_keys, knights_may_hold}, prepare_knights};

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

// How a listing is spread: its threads, its window of parts (0: the
// default), and whether the workers start at once.
struct Spread {
    int jobs = 1;
    std::size_t window = 0;
    bool at_once = true;
    std::uint64_t numbered_before = 0;  // blocks the outputs hold already
};

// The listing of a case, its blocks through the ordered writer into two
// files.
Listed list(const Case& c, Spread spread) {
    FILE* results = std::tmpfile();
    FILE* console = std::tmpfile();
    Channel results_channel, console_channel;
    results_channel.attach(::fileno(results), false);
    console_channel.attach(::fileno(console), false);
    const SideTables tables = tables_for(c.kind, c.side);
    new_board(c.side);
    Listing::Setup setup;
    setup.parts = {c.kind.walker, c.side, c.amount, &tables};
    setup.jobs = spread.jobs;
    setup.window = spread.window;
    setup.block_bytes = block_bytes(c.side);
    setup.set_up_levels = static_cast<std::uint64_t>(c.side);
    setup.aim.results_file = &results_channel;
    setup.aim.console = &console_channel;
    setup.aim.numbered_before = spread.numbered_before;
    if (spread.at_once) setup.rules.workers_after = {};
    Listing listing(std::move(setup));
    listing.run(search_board());
    Listed listed{file_text(results), file_text(console)};
    std::fclose(results);
    std::fclose(console);
    return listed;
}

// A count as the program makes it: the whole walk handed on between the
// threads, and a part of a count cut ahead the same for any threads; or,
// as for a walk that hands nothing on, the whole count cut ahead too.
std::uint64_t count(const Case& c, int jobs, CountPart part = {}, bool cut_ahead = false) {
    const SideTables tables = tables_for(c.kind, c.side);
    new_board(c.side);
    CountRun::Setup setup;
    setup.parts = {c.kind.walker, c.side, c.amount, &tables};
    setup.jobs = jobs;
    setup.enough = part.count > 1 ? static_cast<std::size_t>(64 * part.count)
                   : cut_ahead    ? 64 * static_cast<std::size_t>(jobs)
                                  : 0;
    setup.share = [part](Part cut, std::size_t index) {
        std::vector<Part> mine;
        if (index % static_cast<std::size_t>(part.count) == static_cast<std::size_t>(part.index - 1))
            mine.push_back(std::move(cut));
        return mine;
    };
    CountRun run(std::move(setup));
    run.run(search_board());
    return run.counted();
}

// Every kind on boards up to 10, at amounts of the count table whose
// listing stays small, and some where results are rare.
const Case cases[] = {
    {queens, 8, 8},   {queens, 8, 5},    {queens, 10, 10}, {rooks, 6, 4},     {rooks, 8, 3},  {bishops, 6, 5},
    {bishops, 8, 14}, {bishops, 10, 18}, {kings, 6, 3},    {kings, 6, 6},     {kings, 8, 16}, {knights, 4, 5},
    {knights, 6, 4},  {knights, 8, 28},  {knights, 8, 31}, {knights, 10, 50}, {kings, 4, 0},  {queens, 6, 0},
};

class ParallelListingTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelListingTest, IsTheSingleWalksWhateverTheThreadsAndTheWindow) {
    const Case& c = GetParam();
    const Listed alone = list(c, {1, 0, false});
    EXPECT_EQ(alone.results, alone.console);
    for (const Spread spread : {Spread{2}, Spread{3}, Spread{8}, Spread{8, 1}, Spread{8, 2}}) {
        const Listed spread_out = list(c, spread);
        EXPECT_TRUE(spread_out.results == alone.results) << spread.jobs << " threads: the results differ";
        EXPECT_TRUE(spread_out.console == alone.console) << spread.jobs << " threads: the console differs";
        EXPECT_TRUE(board_is_empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParallelListingTest, ::testing::ValuesIn(cases), name_of);

// A listing that follows blocks already out, as a part of a listing cut
// ahead does, numbers on from them, and holds the single walk's blocks
// whatever its threads, those that keep to the walk nearest the outputs
// until its own first block is out included.
TEST(ParallelListingTest, AfterBlocksAlreadyOutIsTheSingleWalks) {
    for (const Case& c : {Case{queens, 10, 10}, Case{knights, 8, 31}, Case{kings, 8, 16}}) {
        const Listed alone = list(c, {1, 0, false, 7});
        EXPECT_NE(alone.console.find(std::string(result_label) + "8\n"), std::string::npos)
            << c.kind.name << ": numbered from 8";
        for (const int jobs : {2, 8}) {
            const Listed spread_out = list(c, {jobs, 0, true, 7});
            EXPECT_TRUE(spread_out.results == alone.results)
                << c.kind.name << ", " << jobs << " threads: the results differ";
            EXPECT_TRUE(spread_out.console == alone.console)
                << c.kind.name << ", " << jobs << " threads: the console differs";
            EXPECT_TRUE(board_is_empty());
        }
    }
}

class ParallelCountTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelCountTest, IsTheSingleWalksAndAddsUpOverParts) {
    const Case& c = GetParam();
    const std::uint64_t whole = count(c, 1);
    EXPECT_EQ(count(c, 8), whole);
    EXPECT_EQ(count(c, 8, {}, true), whole) << "cut ahead";
    EXPECT_EQ(count(c, 1, {}, true), whole) << "cut ahead on one thread";
    for (const int parts : {2, 3, 7}) {
        std::uint64_t sum = 0;
        for (int i = 1; i <= parts; ++i) sum += count(c, 3, {i, parts});
        EXPECT_EQ(sum, whole) << parts << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParallelCountTest, ::testing::ValuesIn(cases), name_of);

// Threads that cannot start: the listing goes on with those that did, the
// main one at least, and writes the same bytes; nothing waits for a thread
// that never started.
TEST(ThreadsThatFailTest, TheListingGoesOnWithThoseThatStarted) {
    const Case c{knights, 6, 8};
    const Listed alone = list(c, {1, 0, false});
    for (const int starts : {0, 1, 2, 3, 5}) {
        limit_thread_starts(starts);
        const Listed spread = list(c, {8});
        limit_thread_starts(-1);
        EXPECT_TRUE(spread.results == alone.results) << starts << " threads started";
        EXPECT_TRUE(spread.console == alone.console) << starts << " threads started";
    }
}

TEST(ThreadsThatFailTest, TheCountGoesOnWithThoseThatStarted) {
    const Case c{queens, 10, 9};
    const std::uint64_t whole = count(c, 1);
    for (const bool cut_ahead : {false, true})
        for (const int starts : {0, 1, 3}) {
            limit_thread_starts(starts);
            EXPECT_EQ(count(c, 8, {}, cut_ahead), whole) << starts << " threads started, cut ahead: " << cut_ahead;
            limit_thread_starts(-1);
        }
}

// The first `blocks` blocks of the single walk of a case.
std::string first_blocks(const Case& c, std::size_t blocks) {
    class Blocks final : public Reporter {
    public:
        explicit Blocks(std::size_t until) : until_(until) {}
        bool report(Position& board) override {
            if (written_ == until_) return false;
            text.append(board.block.numbered(++written_));
            return written_ != until_;
        }
        std::string text;

    private:
        std::size_t until_;
        std::uint64_t written_ = 0;
    };
    const SideTables tables = tables_for(c.kind, c.side);
    new_board(c.side);
    Blocks first(blocks);
    if (blocks > 0) c.kind.walker.place({c.side, c.amount, first, search_board(), &tables});
    return first.text;
}

// A stop at any moment of a listing whose parts are very uneven (the first
// ones hold most of its placements) leaves blocks 1 to k of the single
// walk in both outputs, whole.
TEST(ParallelStopTest, LeavesTheSingleWalksFirstBlocks) {
    const Case c{kings, 10, 25};
    for (const int after_ms : {0, 3, 11, 29}) {
        std::thread stopper([after_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
            stop_state.signal = SIGINT;
        });
        const Listed stopped = list(c, {8});
        stopper.join();
        stop_state.reset();
        EXPECT_TRUE(stopped.results == stopped.console) << "stopped after " << after_ms << " ms";
        std::size_t blocks = 0;
        for (std::size_t at = 0; (at = stopped.results.find(result_label, at)) != std::string::npos; ++at) ++blocks;
        const std::string first = first_blocks(c, blocks);
        EXPECT_TRUE(stopped.results == first) << "stopped after " << after_ms << " ms, " << blocks << " blocks";
    }
}

// A search given a range of keys for its first figure finds the placements
// of that range, in order: ranges one after another find the whole walk's,
// one after another.
TEST(KeyRangeTest, RangesOneAfterAnotherFindTheWholeWalk) {
    for (const Case& c :
         {Case{queens, 6, 4}, Case{rooks, 6, 3}, Case{bishops, 6, 5}, Case{kings, 6, 4}, Case{knights, 6, 5}}) {
        const int keys = c.kind.walker.keys_of(c.side);
        Collector whole(SIZE_MAX);
        new_board(c.side);
        c.kind.walker.place(task_for(c.side, c.amount, whole));
        for (const int step : {1, 5, 13}) {
            Collector pieces(SIZE_MAX);
            for (int begin = 0; begin < keys; begin += step) {
                Task task = task_for(c.side, c.amount, pieces);
                task.keys = {begin, begin + step};
                c.kind.walker.place(task);
            }
            EXPECT_EQ(pieces.placements, whole.placements) << c.kind.name << " in ranges of " << step;
        }
        EXPECT_TRUE(board_is_empty());
    }
}

// Keeps the placements a walk reports; after the first `until`, the
// figures of the last one kept, and the walk ends.
class Until final : public Reporter {
public:
    Until(int side, std::size_t until) : side_(side), until_(until) {}
    bool report(Position& board) override {
        placements.push_back(cells_standing(board, side_));
        return placements.size() != until_;
    }
    std::vector<std::vector<int>> placements;

private:
    int side_;
    std::size_t until_;
};

// The rest handed on after the k-th placement of a walk, its parts walked
// one after another, finds exactly the placements after the k-th, in order.
TEST(RestHandedOnTest, IsExactlyWhatTheWalkHadLeft) {
    for (const Case& c : {Case{queens, 6, 4}, Case{rooks, 5, 3}, Case{bishops, 6, 5}, Case{kings, 6, 5},
                          Case{knights, 6, 7}, Case{bishops, 4, 3}}) {
        const SideTables tables = tables_for(c.kind, c.side);
        const PartsOf parts{c.kind.walker, c.side, c.amount, &tables};
        new_board(c.side);
        Until whole(c.side, 0);
        c.kind.walker.place({c.side, c.amount, whole, search_board(), &tables});
        for (const std::size_t k :
             {std::size_t{1}, std::size_t{7}, whole.placements.size() / 2, whole.placements.size() - 1}) {
            const Part all = Part::extending({});
            PartWalk walk(parts, all);
            Until first(c.side, k);
            walk.walk({c.side, c.amount, first, search_board(), &tables});
            Until rest(c.side, 0);
            for (const Part& part : walk.hand_on(first.placements.back()))
                PartWalk(parts, part).walk({c.side, c.amount, rest, search_board(), &tables});
            std::vector<std::vector<int>> together = first.placements;
            together.insert(together.end(), rest.placements.begin(), rest.placements.end());
            EXPECT_EQ(together, whole.placements) << c.kind.name << " after " << k;
        }
        EXPECT_TRUE(board_is_empty());
    }
}

}  // namespace
}  // namespace chess::testing
