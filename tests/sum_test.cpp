// --sum on the real program: the parts of a count, counted apart and written
// to files or run together into standard input, add up to the whole count
// exactly; a set that is not whole gives nothing on standard output, names
// what is wrong, and ends with status 6.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

constexpr int parts_not_whole = 6;

// The console of a count of `answers`, whole or part `index` of `count`.
std::string count_console(const std::string& answers, int index = 0, int count = 0) {
    const WorkingDirectory work;
    RunOptions options;
    options.arguments = {"--count"};
    if (index > 0)
        options.arguments.insert(options.arguments.end(),
                                 {"--part", std::to_string(index) + "/" + std::to_string(count)});
    const Outcome run = run_program(work.path, answers, options);
    EXPECT_EQ(run.status, 0) << answers << run.err;
    return run.out;
}

std::string last_line(const std::string& text) {
    const std::size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// --sum of `files` in `dir`, with `input` as standard input.
Outcome sum_of(const std::string& dir, const std::vector<std::string>& files, const std::string& input = "") {
    RunOptions options;
    options.arguments = {"--sum"};
    options.arguments.insert(options.arguments.end(), files.begin(), files.end());
    return run_program(dir, input, options);
}

// The four parts of 12 queen 12, each in a file of its own.
struct FourParts {
    WorkingDirectory work;
    std::vector<std::string> files;
    FourParts() {
        for (int i = 1; i <= 4; ++i) {
            files.push_back("part-" + std::to_string(i) + ".out");
            write_file(work.path + "/" + files.back(), count_console("12 2 queen 12\n", i, 4));
        }
    }
};

TEST(SumTest, AddsAWholeSetInAnyOrderOfItsFiles) {
    const FourParts parts;
    std::vector<std::string> files = parts.files;
    std::sort(files.begin(), files.end());
    do {
        const Outcome sum = sum_of(parts.work.path, files);
        EXPECT_EQ(sum.status, 0);
        EXPECT_EQ(sum.out, "Placements: 14200\n");
        EXPECT_EQ(sum.err, "");
    } while (std::next_permutation(files.begin(), files.end()));
}

// As GNU parallel hands the consoles on, one after another, and as a shell
// pipes them: `-`, or no file at all, is standard input, and may stand
// beside files.
TEST(SumTest, ReadsStandardInput) {
    const FourParts parts;
    std::string all;
    for (const std::string& file : {parts.files[2], parts.files[0], parts.files[3], parts.files[1]})
        all += read_file(parts.work.path + "/" + file);
    for (const auto& files : std::vector<std::vector<std::string>>{{"-"}, {}}) {
        const Outcome sum = sum_of(parts.work.path, files, all);
        EXPECT_EQ(sum.status, 0);
        EXPECT_EQ(sum.out, "Placements: 14200\n");
        EXPECT_EQ(sum.err, "");
    }
    const Outcome beside =
        sum_of(parts.work.path, {parts.files[0], "-", parts.files[3]},
               read_file(parts.work.path + "/" + parts.files[1]) + read_file(parts.work.path + "/" + parts.files[2]));
    EXPECT_EQ(beside.out, "Placements: 14200\n");
}

// The console of a count stopped by SIGINT before its end.
std::string stopped_console() {
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, "20 2 queen 20\n");
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count", "--part", "3/4", "--jobs", "1"};
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGINT);
    int status = 0;
    EXPECT_TRUE(wait_for_end(pid, status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    return read_file(work.path + "/console");
}

struct BadSet {
    const char* name;
    // What stands in place of the third part (empty: nothing), and any file more.
    std::function<void(const std::string& dir, std::vector<std::string>& files)> change;
    const char* named;  // the line that names the fault
};

void PrintTo(const BadSet& c, std::ostream* out) { *out << c.name; }

class SumOfBadSetTest : public ::testing::TestWithParam<BadSet> {};

// Every line is the program's own, one names the fault, and nothing at all
// goes to standard output.
TEST_P(SumOfBadSetTest, NamesItOnStandardErrorAndGivesNoSum) {
    const FourParts parts;
    std::vector<std::string> files = parts.files;
    GetParam().change(parts.work.path, files);
    const Outcome sum = sum_of(parts.work.path, files);
    EXPECT_EQ(sum.status, parts_not_whole);
    EXPECT_EQ(sum.out, "");
    std::istringstream lines(sum.err);
    bool named = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("chess-figures: ")) << line;
        named = named || line == "chess-figures: " + std::string(GetParam().named);
    }
    EXPECT_TRUE(named) << sum.err;
}

// The third part's file, replaced by `content`.
auto part_three_holds(const std::function<std::string(const std::string& was)>& content) {
    return [content](const std::string& dir, std::vector<std::string>& files) {
        write_file(dir + "/" + files[2], content(read_file(dir + "/" + files[2])));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SumOfBadSetTest,
    ::testing::Values(
        BadSet{"APartMissing",
               [](const std::string&, std::vector<std::string>& files) { files.erase(files.begin() + 2); },
               "part 3 of 4 is missing"},
        BadSet{"APartRepeated",
               [](const std::string& dir, std::vector<std::string>& files) {
                   write_file(dir + "/copy.out", read_file(dir + "/" + files[1]));
                   files.push_back("copy.out");
               },
               "part 2 of 4 is there 2 times: in 'part-2.out', 'copy.out'"},
        BadSet{"APartOfAnotherAmount",
               part_three_holds([](const std::string&) { return count_console("12 2 queen 11\n", 3, 4); }),
               "'part-3.out': part 3 of 4 counts size 12, figure queen, amount 11, where the set counts size 12, "
               "figure queen, amount 12"},
        BadSet{"APartOfAnotherM",
               part_three_holds([](const std::string&) { return count_console("12 2 queen 12\n", 3, 5); }),
               "'part-3.out': part 3 of 5, where the set is of 4 parts"},
        BadSet{"APartStoppedByASignal", part_three_holds([](const std::string&) { return stopped_console(); }),
               "'part-3.out': a run in it ends before its count (stopped, failed or cut short)"},
        BadSet{"APartCutToHalfItsBytes",
               part_three_holds([](const std::string& was) { return was.substr(0, was.size() / 2); }),
               "'part-3.out': a run in it ends before its count (stopped, failed or cut short)"},
        BadSet{"AnEmptyFile", part_three_holds([](const std::string&) { return std::string(); }),
               "'part-3.out': empty, not the output of a part of a count"},
        BadSet{"AFileThatIsNoPartsOutput",
               part_three_holds([](const std::string&) { return std::string("Placements of queens: many\n"); }),
               "'part-3.out': not the output of a part of a count"},
        BadSet{"ADirectory",
               [](const std::string& dir, std::vector<std::string>& files) {
                   ::mkdir((dir + "/parts").c_str(), 0700);
                   files[2] = "parts";
               },
               "'parts': Is a directory"},
        BadSet{"AFileThatIsNotThere",
               [](const std::string&, std::vector<std::string>& files) { files[2] = "part-three.out"; },
               "'part-three.out': No such file or directory"},
        BadSet{"AWholeCountAmongTheParts",
               part_three_holds([](const std::string&) { return count_console("12 2 queen 12\n"); }),
               "'part-3.out': a count in it names no part (counted without --part)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SumCase {
    const char* answers;
    int parts;
};

void PrintTo(const SumCase& c, std::ostream* out) { *out << answers_name(c.answers) << " in " << c.parts; }

class SumOfPartsTest : public ::testing::TestWithParam<SumCase> {};

// The parts' consoles, run together as GNU parallel gives them, add up to
// the last line of the whole count, byte for byte.
TEST_P(SumOfPartsTest, IsTheWholeCount) {
    const SumCase& c = GetParam();
    std::string consoles;
    for (int i = c.parts; i >= 1; --i) consoles += count_console(c.answers, i, c.parts);
    const WorkingDirectory work;
    const Outcome sum = sum_of(work.path, {"-"}, consoles);
    EXPECT_EQ(sum.status, 0) << sum.err;
    EXPECT_EQ(sum.err, "");
    EXPECT_EQ(sum.out, last_line(count_console(c.answers)));
}

// Every kind, counted by a walk, by a formula and by a table; counts that
// need no walk, all in the first part; 0 and 1; counts past 2^64.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, SumOfPartsTest,
    ::testing::Values(SumCase{"8 2 queen 8\n", 3}, SumCase{"12 2 queen 12\n", 7}, SumCase{"10 2 queen 3\n", 4},
                      SumCase{"6 2 rook 4\n", 3}, SumCase{"30 2 rook 29\n", 5}, SumCase{"6 2 bishop 5\n", 3},
                      SumCase{"20 2 bishop 20\n", 2}, SumCase{"8 2 king 16\n", 3}, SumCase{"14 2 king 40\n", 3},
                      SumCase{"6 2 knight 8\n", 7}, SumCase{"8 2 knight 12\n", 2}, SumCase{"6 2 king 0\n", 2},
                      SumCase{"4 2 queen 5\n", 3}, SumCase{"10 2 queen 10\n", 1}),
    [](const auto& info) { return answers_name(info.param.answers) + "_in_" + std::to_string(info.param.parts); });

}  // namespace
}  // namespace chess::testing
