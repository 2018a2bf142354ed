// Many dialogues in one process, as the fuzz harness holds them: a run must
// leave nothing behind that the next one would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "board/block.h"
#include "board/result.h"
#include "board/store.h"
#include "in_process.h"
#include "same_bytes.h"
#include "search/search.h"

namespace chess::testing {
namespace {

int count_of(const std::string& text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

TEST(InProcessTest, ARunAfterAnotherIsAsARunAlone) {
    const std::pair<const char*, const char*> runs[] = {
        {"4 2 queen 4\n", "4 2 queen 1\n"},   {"6 2 knight 18\n", "2 2 bishop 1\n"}, {"4 2 quen 1\n", "4 1 king\n"},
        {"3 5 4 2 rook 2\n", "0 2 king 0\n"}, {"4 2 bishop 6\n", "4 2 bishop 6\n"},  {"4 2 king", "4 2 knight 8\n"},
    };
    InProcessRunner runner;
    for (const auto& [first, second] : runs) {
        const InProcessOutcome alone = runner.run(second);
        runner.run(first);
        const InProcessOutcome after = runner.run(second);
        EXPECT_EQ(after.status, alone.status) << first << " then " << second;
        EXPECT_TRUE(same_bytes(after.console, alone.console)) << first << " then " << second;
        EXPECT_TRUE(same_bytes(after.figure, alone.figure)) << first << " then " << second;
    }
}

// A count leaves nothing behind either, and leaves the results file as the
// run before left it: its console is the listing's without the blocks, nor
// the promise of the results file.
TEST(InProcessTest, ACountLeavesTheResultsFileAndTheNextRunAlone) {
    InProcessRunner runner;
    const InProcessOutcome listing = runner.run("6 2 queen 4\n");
    const InProcessOutcome count = runner.run("6 2 queen 4\n", largest_size, Placements::count);
    EXPECT_EQ(count.status, 0);
    const std::string promise = "All results will save in file\n";
    const std::string prompts = listing.console.substr(0, listing.console.size() - listing.figure.size());
    ASSERT_TRUE(prompts.ends_with(promise));
    EXPECT_TRUE(same_bytes(count.console, prompts.substr(0, prompts.size() - promise.size()) + "Placements: 982\n"));
    EXPECT_TRUE(same_bytes(count.figure, listing.figure));
    EXPECT_EQ(runner.run("6 2 queen 4\n"), listing);
    EXPECT_EQ(runner.run("6 2 queen 4\n", largest_size, Placements::count), count);
}

// Each of the 16 single queens shows one figure, whatever the run before
// showed in the block it leaves.
TEST(InProcessTest, BlocksShowOnlyTheirOwnFigures) {
    InProcessRunner runner;
    runner.run("4 2 queen 4\n");
    const InProcessOutcome single = runner.run("4 2 queen 1\n");
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(count_of(single.figure, '+'), 16);
    EXPECT_TRUE(same_bytes(single.console.substr(single.console.size() - single.figure.size()), single.figure));
}

// board() and save() write the block for the board as it stands, with the
// text they are given in every occupied cell, each numbered by its own
// counter; the kept block and a fresh one agree.
TEST(InProcessTest, BoardAndSaveWriteTheBlockForTheBoardAsItStands) {
    InProcessRunner runner;
    const InProcessOutcome written = runner.run_with([] {
        SIZE = 2;
        null_board();
        place(0, 1);
        board(" + ");
        save(" + ");
        board("[K]");
        save("[K]");
        return 0;
    });
    const auto block = [](std::string_view text, std::uint64_t number) {
        return format_block(
            2, [](int r, int c) { return r == 0 && c == 1; }, text, number);
    };
    const std::string expected = block(" + ", 1) + block("[K]", 2);
    EXPECT_TRUE(same_bytes(written.console, expected));
    EXPECT_TRUE(same_bytes(written.figure, expected));
    EXPECT_EQ(written.status, 0);
}

// Memory that runs out part way through a search ends the run with its own
// status; the blocks already written are kept, whole, on both outputs.
TEST(InProcessTest, MemoryRunningOutKeepsTheResultsSoFar) {
    struct RunsOutAfterThree final : Reporter {
        int reported = 0;
        bool report(Position& board) override {
            if (reported++ == 3) throw std::bad_alloc();
            return results_to_outputs.report(board);
        }
    } runs_out;
    InProcessRunner runner;
    static Position board;
    board.reset(4);
    const InProcessOutcome all = runner.run_with([] {
        SIZE = 4;
        null_board();
        place_rooks({4, 4, results_to_outputs, board});
        return 0;
    });
    const InProcessOutcome cut = runner.run_with([&] {
        SIZE = 4;
        null_board();
        place_rooks({4, 4, runs_out, board});
        return 0;
    });
    EXPECT_EQ(cut.status, 5);
    const std::string third_end = "Result \u2116 3\n" + std::string(42, '=') + "\n";
    const std::size_t three_blocks = all.figure.find(third_end) + third_end.size();
    EXPECT_TRUE(same_bytes(cut.figure, all.figure.substr(0, three_blocks)));
    EXPECT_TRUE(same_bytes(cut.console, cut.figure));
}

}  // namespace
}  // namespace chess::testing
