// --unique on the real program: the blocks of a listing are the first
// members of the classes of the board's symmetries, each once and in the
// search's order, as the plain listing's blocks tested by brute force (all
// eight images of each, written out here) show them; the same bytes for
// any threads; the count of classes, known ones among them, and its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

Finished list(const std::string& answers, const std::vector<std::string>& arguments) {
    return run_in_new_directory(answers, with(arguments));
}

// A result block: its board's rows, as the program draws them.
struct Block {
    std::vector<std::string> rows;
};

const std::string line_of_equals(42, '=');
const std::string line_of_dashes(42, '-');

// The blocks of a results file of a board of side n: "=...", n rows,
// "-...", "Result № k", "=...".
std::vector<Block> blocks_of(const std::string& text, int n) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<Block> blocks;
    const auto each = static_cast<std::size_t>(n) + 4;
    for (std::size_t at = 0; at + each <= lines.size(); at += each)
        blocks.push_back({std::vector<std::string>(lines.begin() + static_cast<long>(at) + 1,
                                                   lines.begin() + static_cast<long>(at) + 1 + n)});
    return blocks;
}

// The results file of these blocks, numbered from 1.
std::string results_file(const std::vector<Block>& blocks) {
    std::string text;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        text += line_of_equals + "\n";
        for (const std::string& row : blocks[i].rows) text += row + "\n";
        text.append(line_of_dashes).append("\nResult № ").append(std::to_string(i + 1)).append("\n");
        text.append(line_of_equals).append("\n");
    }
    return text;
}

// Where a cell stands in the listing's order: row by row, or for bishops
// by anti-diagonal, each walked from its lowest cell up.
int key_of(int r, int c, int n, bool bishops) {
    if (!bishops) return r * n + c;
    const int a = r + c, lowest = a < n ? a : n - 1;
    return a * n + lowest - r;
}

std::vector<int> keys_of(const Block& block, int n, bool bishops, int symmetry) {
    std::vector<int> keys;
    const int last = n - 1;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            if (block.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(3 * c + 1)] != '+') continue;
            const std::array<std::pair<int, int>, 8> images = {{{r, c},
                                                                {c, last - r},
                                                                {last - r, last - c},
                                                                {last - c, r},
                                                                {r, last - c},
                                                                {last - r, c},
                                                                {c, r},
                                                                {last - c, last - r}}};
            const auto [ir, ic] = images[static_cast<std::size_t>(symmetry)];
            keys.push_back(key_of(ir, ic, n, bishops));
        }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A block that comes before each of its images.
bool first_of_its_class(const Block& block, int n, bool bishops) {
    const std::vector<int> keys = keys_of(block, n, bishops, 0);
    for (int s = 1; s < 8; ++s)
        if (keys_of(block, n, bishops, s) < keys) return false;
    return true;
}

struct Case {
    int size;
    const char* figure;
    int amount;
    long long classes;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.amount << " " << c.figure << " on " << c.size; }

std::string answers(const Case& c) {
    return std::to_string(c.size) + " 2 " + c.figure + " " + std::to_string(c.amount) + "\n";
}

const Case cases[] = {
    {8, "queen", 8, 12},    {10, "queen", 10, 92}, {6, "queen", 4, 127}, {4, "queen", 4, 1},     {6, "rook", 4, 723},
    {6, "bishop", 5, 4960}, {4, "bishop", 6, 3},   {6, "king", 6, 7855}, {6, "knight", 4, 3375}, {4, "knight", 8, 3},
    {4, "king", 0, 1},      {0, "king", 0, 1},     {6, "queen", 0, 0},   {6, "knight", 19, 0},
};

class UniqueTest : public ::testing::TestWithParam<Case> {};

// The plain listing's blocks that are first members, in its order,
// renumbered: on the console after the same dialogue, and in the results
// file; at one thread, two and the default alike.
TEST_P(UniqueTest, ListsTheFirstMemberOfEachClassInOrder) {
    const Case& c = GetParam();
    const bool bishops = std::string(c.figure) == "bishop";
    const Finished plain = list(answers(c), {"--jobs", "1"});
    ASSERT_EQ(plain.outcome.status, 0);
    std::vector<Block> first;
    for (const Block& block : blocks_of(plain.figure, c.size))
        if (first_of_its_class(block, c.size, bishops)) first.push_back(block);
    EXPECT_EQ(static_cast<long long>(first.size()), c.classes);
    const std::string expected = results_file(first);
    const std::string prompts = plain.outcome.out.substr(0, plain.outcome.out.size() - plain.figure.size());
    for (const auto& jobs : std::vector<std::vector<std::string>>{{"--jobs", "1"}, {"-j", "2"}, {}}) {
        std::vector<std::string> arguments = jobs;
        arguments.emplace_back("--unique");
        const Finished unique = list(answers(c), arguments);
        EXPECT_EQ(unique.outcome.status, 0);
        EXPECT_EQ(unique.outcome.err, "");
        EXPECT_TRUE(same_bytes(unique.figure, expected));
        EXPECT_TRUE(same_bytes(unique.outcome.out, prompts + expected));
    }
}

// The count of classes, after the same dialogue; its parts add up to it.
TEST_P(UniqueTest, CountsTheClasses) {
    const Case& c = GetParam();
    const WorkingDirectory work;
    const Outcome count = run_program(work.path, answers(c), with({"--count", "--unique"}));
    EXPECT_EQ(count.status, 0);
    const std::string last = "Placements: " + std::to_string(c.classes) + "\n";
    ASSERT_TRUE(count.out.ends_with(last)) << count.out.substr(count.out.rfind('\n', count.out.size() - 2) + 1);
    long long sum = 0;
    for (int part = 1; part <= 3; ++part) {
        const Outcome piece =
            run_program(work.path, answers(c), with({"--count", "--unique", "--part", std::to_string(part) + "/3"}));
        EXPECT_EQ(piece.status, 0);
        sum += std::stoll(piece.out.substr(piece.out.rfind("Placements: ") + 12));
    }
    EXPECT_EQ(sum, c.classes);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, UniqueTest, ::testing::ValuesIn(cases), [](const auto& info) {
    return std::string(info.param.figure) + "_" + std::to_string(info.param.amount) + "_on_" +
           std::to_string(info.param.size);
});

struct CountOnly {
    const char* answers;
    const char* classes;
};

// Classes counted at once, on boards too large to walk: the first part of
// a count in parts gives them whole, as for any count that needs no walk.
TEST(UniqueTest, CountsTheClassesOfRooksAndFewQueensAtOnce) {
    const CountOnly counts[] = {{"1000 2 queen 2\n", "62291916500"},
                                {"1000 2 queen 3\n", "20625821355541250"},
                                {"8 2 rook 8\n", "5282"},
                                {"10 2 rook 10\n", "456454"}};
    for (const CountOnly& c : counts) {
        const WorkingDirectory work;
        const Outcome whole = run_program(work.path, c.answers, with({"--count", "--unique"}));
        EXPECT_EQ(whole.status, 0) << c.answers;
        EXPECT_TRUE(whole.out.ends_with("Placements: " + std::string(c.classes) + "\n")) << c.answers;
        const Outcome second = run_program(work.path, c.answers, with({"--count", "--unique", "--part", "2/2"}));
        EXPECT_TRUE(second.out.ends_with("Placements: 0\n")) << c.answers;
    }
}

// A listing long enough for the workers to join it: the 1,787 classes of
// 12 queens, alike on one thread and on eight.
TEST(UniqueTest, ListsTheQueensClassesOnEveryThreadAlike) {
    const std::string answers = "12 2 queen 12\n";
    const Finished alone = list(answers, {"--unique", "--jobs", "1"});
    const Finished spread = list(answers, {"--unique", "-j", "8"});
    EXPECT_EQ(blocks_of(alone.figure, 12).size(), 1787U);
    EXPECT_TRUE(same_bytes(spread.figure, alone.figure));
    EXPECT_TRUE(same_bytes(spread.outcome.out, alone.outcome.out));
}

}  // namespace
}  // namespace chess::testing
