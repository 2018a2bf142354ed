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

#include "run_program.h"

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
};

std::string golden(const std::string& name, const char* ending) {
    const std::string path = std::string(CHESS_GOLDEN_DIR) + "/" + name + ending;
    return std::filesystem::exists(path) ? read_file(path) : "";
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesByteForByte) {
    const GoldenCase& c = GetParam();
    const std::string dir = make_temporary_directory();
    RunOptions options;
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
    EXPECT_EQ(run.out, golden(c.name, ".out"));
    EXPECT_EQ(run.err, golden(c.name, ".err"));
    const bool figure_readable = c.setup != Setup::figure_is_directory && c.setup != Setup::figure_is_full &&
                                 c.setup != Setup::read_only_directory;
    if (figure_readable) {
        ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/figure"));
        EXPECT_EQ(read_file(dir + "/figure"), golden(c.name, ".figure"));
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
                      GoldenCase{"ends_at_figure"}, GoldenCase{"ends_at_amount"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BadInput, GoldenTest,
                         ::testing::Values(GoldenCase{"not_a_number_size"}, GoldenCase{"not_a_number_action"},
                                           GoldenCase{"not_a_number_amount"}, GoldenCase{"size_out_of_range"},
                                           GoldenCase{"junk_bytes"}, GoldenCase{"ends_after_bad_size"},
                                           GoldenCase{"figure_is_directory", Setup::figure_is_directory},
                                           GoldenCase{"figure_is_full", Setup::figure_is_full},
                                           GoldenCase{"read_only_directory", Setup::read_only_directory},
                                           GoldenCase{"console_is_full", Setup::console_is_full},
                                           GoldenCase{"console_closed", Setup::console_closed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chess::testing
