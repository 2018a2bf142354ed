// --jobs and --part on the real program: every output the same byte for
// byte whatever the threads; a stop in the middle of a spread listing leaves
// the single walk's first blocks; a count's parts add up, counted apart as
// GNU parallel runs them. Bad values are in the command-line table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

class JobsTest : public ::testing::TestWithParam<const char*> {};

// Listings long enough for the workers to start, and short ones.
TEST_P(JobsTest, EveryThreadCountWritesTheSameBytes) {
    const Finished alone = run_in_new_directory(GetParam(), with({"--jobs", "1"}));
    ASSERT_EQ(alone.outcome.status, 0);
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-j", "2"}, {"--jobs=3"}, {"-j8"}}) {
        const Finished spread = run_in_new_directory(GetParam(), with(arguments));
        EXPECT_EQ(spread.outcome.status, 0);
        EXPECT_EQ(spread.outcome.err, "");
        EXPECT_TRUE(same_bytes(spread.outcome.out, alone.outcome.out));
        EXPECT_TRUE(same_bytes(spread.figure, alone.figure));
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogues, JobsTest,
                         ::testing::Values("10 2 queen 10\n", "12 2 queen 12\n", "8 2 knight 28\n", "6 2 king 6\n",
                                           "10 2 bishop 18\n", "8 2 rook 3\n", "4 2 queen 4\n"),
                         [](const auto& info) { return answers_name(info.param); });

// The console of the single walk, --jobs 1, as far as `bytes`: read from a
// pipe that is then closed.
std::string first_bytes_alone(const std::string& answers, std::size_t bytes) {
    const WorkingDirectory work;
    int console[2];
    if (::pipe2(console, O_CLOEXEC) != 0) return {};
    Start start;
    start.input = answers_in(work.path, answers);
    start.output = console[1];
    start.arguments = {"--jobs", "1"};
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(console[1]);
    std::string got(bytes, '\0');
    std::size_t at = 0;
    while (at < bytes) {
        const ssize_t n = ::read(console[0], got.data() + at, bytes - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    got.resize(at);
    ::close(console[0]);
    int status = 0;
    wait_for_end(pid, status);
    return got;
}

// A stop while many workers list: the results file holds whole blocks 1 to
// k, the single walk's first k, the line names k, and the console agrees.
TEST(JobsStopTest, LeavesTheSingleWalksFirstBlocks) {
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, long_knights.answers);
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    ASSERT_GT(pid, 0);
    struct stat figure {};
    for (int i = 0; i < 2000 && (::stat((work.path + "/figure").c_str(), &figure) != 0 || figure.st_size < 4'000'000);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const std::string saved = read_file(work.path + "/figure");
    const long blocks = whole_blocks(saved, 6);
    ASSERT_GT(blocks, 0);
    EXPECT_LT(blocks, long_knights.results);
    EXPECT_EQ(read_file(work.path + "/err"), interrupted_line(blocks));
    const std::string console = read_file(work.path + "/console");
    EXPECT_TRUE(same_bytes(console, knights_prompts + saved));
    EXPECT_TRUE(same_bytes(knights_prompts + saved, first_bytes_alone(long_knights.answers, console.size())));
}

long long placements_of(const std::string& out) {
    const std::size_t at = out.rfind("Placements: ");
    return at == std::string::npos ? -1 : std::stoll(out.substr(at + 12));
}

struct PartCase {
    const char* answers;
    long long whole;
};

void PrintTo(const PartCase& c, std::ostream* out) { *out << answers_name(c.answers); }

class PartsTest : public ::testing::TestWithParam<PartCase> {};

// The M parts of a count, the first to the last, add up to it, for any M.
TEST_P(PartsTest, AddUpToTheWholeCount) {
    const PartCase& c = GetParam();
    for (const int parts : {1, 2, 3, 7}) {
        long long sum = 0;
        for (int i = 1; i <= parts; ++i) {
            const Finished part = run_in_new_directory(
                c.answers, with({"--count", "--part", std::to_string(i) + "/" + std::to_string(parts)}));
            EXPECT_EQ(part.outcome.status, 0);
            sum += placements_of(part.outcome.out);
        }
        EXPECT_EQ(sum, c.whole) << parts << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PartsTest,
                         ::testing::Values(PartCase{"8 2 queen 8\n", 92}, PartCase{"6 2 rook 4\n", 5400},
                                           PartCase{"6 2 bishop 5\n", 39680}, PartCase{"8 2 king 16\n", 281571},
                                           PartCase{"6 2 knight 8\n", 688946}, PartCase{"6 2 king 0\n", 1},
                                           PartCase{"4 2 queen 5\n", 0}),
                         [](const auto& info) { return answers_name(info.param.answers); });

// Four parts of a count that walks, spread by GNU parallel as across
// machines and added up as the README does it: each a proper share,
// together the whole.
TEST(PartsTest, FourPartsThroughGnuParallel) {
    if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    const WorkingDirectory work;
    write_file(work.path + "/answers", "12 2 queen 12\n");
    const std::string command = "cd '" + work.path + "' && parallel --will-cite -j 4 '" + CHESS_PROGRAM +
                                " --count --part {}/4 < answers' ::: 1 2 3 4 | tee parts | '" + CHESS_PROGRAM +
                                "' --sum - > whole";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(work.path + "/whole"), "Placements: 14200\n");
    const std::string parts = read_file(work.path + "/parts");
    int lines = 0;
    for (std::size_t at = 0; (at = parts.find("Placements: ", at)) != std::string::npos; ++at, ++lines) {
        const long long part = std::stoll(parts.substr(at + 12));
        EXPECT_GT(part, 0);
        EXPECT_LT(part, 14200);
    }
    EXPECT_EQ(lines, 4);
}

// A count that needs no walk is all in the first part, so that parts still
// add up.
TEST(PartsTest, AnExactCountIsAllInTheFirstPart) {
    EXPECT_NE(run_in_new_directory("14 2 king 40\n", with({"--count", "--part", "1/3"}))
                  .outcome.out.find("Placements: 38808196316215335909928\n"),
              std::string::npos);
    EXPECT_EQ(placements_of(run_in_new_directory("14 2 king 40\n", with({"--count", "--part", "3/3"})).outcome.out), 0);
}

// The peak resident memory, in KiB, of a count of `answers` with the
// `arguments`, stopped after a while: it would run for ages.
long peak_of_count_stopped(const std::string& answers, const std::vector<std::string>& arguments) {
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, answers);
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = arguments;
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(pid, SIGINT);
    int status = 0;
    rusage used{};
    ::wait4(pid, &status, 0, &used);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    return used.ru_maxrss;
}

// A part of a count on a large board walks the placements of its first
// figures in order and counts only its own, keeping none of them: it takes
// no more memory than the whole count.
TEST(PartsTest, APartKeepsNoneOfTheOthersPieces) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory aside: its peaks are not what a run keeps";
#endif
    const std::string answers = "64 2 king 64\n";
    // On one thread: the workers' boards, started sooner or later on a busy
    // machine, are not what is measured.
    const long whole = peak_of_count_stopped(answers, {"--count", "--jobs", "1"});
    const long part = peak_of_count_stopped(answers, {"--count", "--part", "1/10000", "--jobs", "1"});
    EXPECT_LT(part, whole + 4096) << "KiB at the most";
}

}  // namespace
}  // namespace chess::testing
