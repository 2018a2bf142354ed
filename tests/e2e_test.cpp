// The built program, run as a user would: a dialogue on standard input in a
// fresh working directory; its console output, standard error, exit status
// and results file are compared byte for byte with the golden files
// NAME.in, NAME.out, NAME.err, NAME.status and NAME.figure (a missing .err
// or .figure means empty, a missing .status means 0).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

enum class Setup {
    none,
    stale_figure,         // a results file of an earlier run is there
    figure_is_directory,  // "figure" cannot be opened at all
    figure_is_full,       // every write to "figure" fails
    read_only_directory,  // "figure" cannot be created
    console_is_full,      // every write to the console fails
    console_closed,       // no standard output: the dialogue must not reach the results file
};

struct GoldenCase {
    const char* name;
    Setup setup = Setup::none;
    std::vector<std::string> arguments{};
};

// Cases print as their names in test listings, not as raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

std::string golden(const std::string& name, const char* ending) {
    const std::string path = std::string(CHESS_GOLDEN_DIR) + "/" + name + ending;
    return std::filesystem::exists(path) ? read_file(path) : "";
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesByteForByte) {
    const GoldenCase& c = GetParam();
    const std::string dir = make_temporary_directory();
    RunOptions options;
    options.arguments = c.arguments;
    switch (c.setup) {
        case Setup::none:
            break;
        case Setup::stale_figure:
            write_file(dir + "/figure", "results of an earlier run\n");
            break;
        case Setup::figure_is_directory:
            std::filesystem::create_directory(dir + "/figure");
            break;
        case Setup::figure_is_full:
            std::filesystem::create_symlink("/dev/full", dir + "/figure");
            break;
        case Setup::read_only_directory:
            ::chmod(dir.c_str(), 0555);
            options.unprivileged = true;
            break;
        case Setup::console_is_full:
            options.stdout_path = "/dev/full";
            break;
        case Setup::console_closed:
            options.stdout_closed = true;
            break;
    }
    const Outcome run = run_program(dir, golden(c.name, ".in"), options);
    const std::string status = golden(c.name, ".status");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, status.empty() ? 0 : std::stoi(status));
    EXPECT_TRUE(same_bytes(run.out, golden(c.name, ".out")));
    EXPECT_EQ(run.err, golden(c.name, ".err"));
    const bool figure_readable = c.setup != Setup::figure_is_directory && c.setup != Setup::figure_is_full &&
                                 c.setup != Setup::read_only_directory;
    if (figure_readable) {
        ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/figure"));
        EXPECT_TRUE(same_bytes(read_file(dir + "/figure"), golden(c.name, ".figure")));
    }
    if (c.setup == Setup::read_only_directory) {
        EXPECT_FALSE(std::filesystem::exists(dir + "/figure"));
    }
    ::chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogues, GoldenTest,
    ::testing::Values(GoldenCase{"worked_example"}, GoldenCase{"one_line"}, GoldenCase{"odd_sizes"},
                      GoldenCase{"action_one_stale_figure", Setup::stale_figure}, GoldenCase{"action_three"},
                      GoldenCase{"action_minus_one"}, GoldenCase{"capital_queen"}, GoldenCase{"size_zero_king"},
                      GoldenCase{"size_zero_bishop"}, GoldenCase{"size_two_bishop"}, GoldenCase{"size_two_knight"},
                      GoldenCase{"ends_at_size"}, GoldenCase{"ends_after_odd_size"}, GoldenCase{"ends_at_action"},
                      GoldenCase{"ends_at_figure"}, GoldenCase{"ends_at_amount"}, GoldenCase{"byte_order_mark"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BadInput, GoldenTest,
                         ::testing::Values(GoldenCase{"not_a_number_size"}, GoldenCase{"not_a_number_action"},
                                           GoldenCase{"not_a_number_amount"}, GoldenCase{"size_out_of_range"},
                                           GoldenCase{"junk_bytes"}, GoldenCase{"ends_after_bad_size"},
                                           GoldenCase{"number_out_of_range"},
                                           GoldenCase{"figure_is_directory", Setup::figure_is_directory},
                                           GoldenCase{"figure_is_full", Setup::figure_is_full},
                                           GoldenCase{"read_only_directory", Setup::read_only_directory},
                                           GoldenCase{"console_is_full", Setup::console_is_full},
                                           GoldenCase{"console_closed", Setup::console_closed}),
                         [](const auto& info) { return std::string(info.param.name); });

// Answers that name none of the choices (action_three, capital_queen and
// junk_bytes above are more): told on standard error, status 4, with the
// console as it always was.
INSTANTIATE_TEST_SUITE_P(UnknownAnswers, GoldenTest,
                         ::testing::Values(GoldenCase{"action_zero"}, GoldenCase{"typo_figure_action_one"},
                                           GoldenCase{"long_figure_word"}, GoldenCase{"non_utf8_figure_word"},
                                           GoldenCase{"plural_figure_ends_at_amount"},
                                           GoldenCase{"capital_queen_figure_is_directory", Setup::figure_is_directory}),
                         [](const auto& info) { return std::string(info.param.name); });

// The command line: answered before the results file is touched, so the
// file of an earlier run survives, and standard input is not read.
INSTANTIATE_TEST_SUITE_P(CommandLine, GoldenTest,
                         ::testing::Values(GoldenCase{"help", Setup::stale_figure, {"--help"}},
                                           GoldenCase{"unknown_argument", Setup::stale_figure, {"-x"}},
                                           GoldenCase{"help_and_more", Setup::stale_figure, {"--help", "4"}},
                                           GoldenCase{"empty_argument", Setup::stale_figure, {""}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --version names the project's version, and leaves an earlier run's
// results file alone.
TEST(CommandLineTest, VersionIsTheProjectsOwn) {
    const std::string dir = make_temporary_directory();
    write_file(dir + "/figure", "results of an earlier run\n");
    RunOptions options;
    options.arguments = {"--version"};
    const Outcome run = run_program(dir, "4 2 queen 4\n", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "chess-figures " CHESS_VERSION "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir + "/figure"), "results of an earlier run\n");
    std::filesystem::remove_all(dir);
}

// The usage text that cannot be written is a failure of the console, and
// still leaves the results file alone.
TEST(CommandLine, HelpToAFullConsoleIsTold) {
    const std::string dir = make_temporary_directory();
    write_file(dir + "/figure", "results of an earlier run\n");
    RunOptions options;
    options.arguments = {"--help"};
    options.stdout_path = "/dev/full";
    const Outcome run = run_program(dir, "", options);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "chess-figures: cannot write to standard output: No space left on device\n");
    EXPECT_EQ(read_file(dir + "/figure"), "results of an earlier run\n");
    std::filesystem::remove_all(dir);
}

// The maximum for every kind on small boards and the largest, as the
// dialogue's action 1 shows it.
struct MaximaRow {
    int size;
    long long king, queen, rook, bishop, knight;
};
constexpr MaximaRow maxima[] = {
    {0, 0, 0, 0, 0, 0},   {2, 1, 1, 2, 2, 4},    {4, 4, 4, 4, 6, 8},
    {6, 9, 6, 6, 10, 18}, {8, 16, 8, 8, 14, 32}, {1000, 250000, 1000, 1000, 1998, 500000},
};

struct MaximumCase {
    std::string figure;
    int size;
    long long max;
};

void PrintTo(const MaximumCase& c, std::ostream* out) { *out << c.figure << " on " << c.size << "x" << c.size; }

std::vector<MaximumCase> maximum_cases() {
    std::vector<MaximumCase> cases;
    for (const MaximaRow& row : maxima)
        for (const auto& [figure, max] :
             {std::pair{"king", row.king}, std::pair{"queen", row.queen}, std::pair{"rook", row.rook},
              std::pair{"bishop", row.bishop}, std::pair{"knight", row.knight}})
            cases.push_back({figure, row.size, max});
    return cases;
}

// Whether placing `amount` figures writes any result block to the results
// file. The console goes to /dev/null: 16 kings on 8 x 8 are 85 MB of blocks.
bool has_placement(const MaximumCase& c, long long amount) {
    const std::string dir = make_temporary_directory();
    RunOptions options;
    options.stdout_path = "/dev/null";
    const Outcome run =
        run_program(dir, std::to_string(c.size) + " 2 " + c.figure + " " + std::to_string(amount), options);
    EXPECT_EQ(run.status, 0) << run.err;
    const bool any = std::filesystem::file_size(dir + "/figure") > 0;
    std::filesystem::remove_all(dir);
    return any;
}

class MaximumTest : public ::testing::TestWithParam<MaximumCase> {};

TEST_P(MaximumTest, IsShownAndIsTheLargestAmountThatCanBePlaced) {
    const MaximumCase& c = GetParam();
    const std::string dir = make_temporary_directory();
    const Outcome run = run_program(dir, std::to_string(c.size) + " 1 " + c.figure);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string max_line = "------------------------------------------\nMax: " + std::to_string(c.max) + "\n";
    EXPECT_TRUE(run.out.ends_with(max_line)) << run.out;
    // Where the searches are quick, they bear the maximum out: that many
    // figures have a placement (no figures always fit: the empty board) and
    // one more have none.
    if (c.size > 8) return;
    if (c.max > 0) {
        EXPECT_TRUE(has_placement(c, c.max));
    }
    EXPECT_FALSE(has_placement(c, c.max + 1));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MaximumTest, ::testing::ValuesIn(maximum_cases()),
                         [](const auto& info) { return info.param.figure + "_" + std::to_string(info.param.size); });

}  // namespace
}  // namespace chess::testing
