// The real program under a limit on its address space (ulimit -v) too low
// for the board asked for: it ends with its out-of-memory status and one
// line on standard error, not by an abort, and the results file holds only
// whole blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

struct MemoryCase {
    const char* name;
    const char* answers;
    rlim_t kibibytes;  // the limit on the address space
    const char* err;
    bool count = false;  // with --count
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class MemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryTest, EndsWithItsStatusAndALine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#else
    const MemoryCase& c = GetParam();
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, c.answers);
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (c.count) start.arguments = {"--count"};
    const rlim_t bytes = c.kibibytes * 1024;
    // The file-size limit bounds what a run that does not run out writes.
    start.in_child = [bytes] {
        const rlimit address_space{bytes, bytes};
        const rlimit sixteen_mebibytes{16 << 20, 16 << 20};
        ::setrlimit(RLIMIT_AS, &address_space);
        ::setrlimit(RLIMIT_FSIZE, &sixteen_mebibytes);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    int status = 0;
    ASSERT_TRUE(run_to_end(work.path, start, status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(read_file(work.path + "/err"), c.err);
    EXPECT_EQ(whole_blocks(read_file(work.path + "/figure"), 1000), 0);
    EXPECT_TRUE(read_file(work.path + "/console").starts_with("You can input only even values.\n"));
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryTest,
    ::testing::Values(
        MemoryCase{"KnightsNearTheMost", "1000 2 knight 500000\n", 60'000,
                   "chess-figures: out of memory: a 1000 x 1000 board for knights needs about 112 MiB; figure holds "
                   "no results\n"},
        MemoryCase{"KingsAtTheMost", "1000 2 king 250000\n", 20'000,
                   "chess-figures: out of memory: a 1000 x 1000 board for kings needs about 28 MiB; figure holds no "
                   "results\n"},
        MemoryCase{"ACountOfKnightsNearTheMost", "1000 2 knight 500000\n", 60'000,
                   "chess-figures: out of memory: a 1000 x 1000 board for knights needs about 112 MiB; counted 0 "
                   "placements so far\n",
                   true},
        MemoryCase{"TheMaximumAlone", "1000 1 king\n", 12'000,
                   "chess-figures: out of memory: a 1000 x 1000 board needs about 16 MiB; figure holds no results\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Queens near n counted where the lists that join a board's halves find
// too little memory: the pieces are walked instead, and the count is whole
// and right, not ended by an abort.
TEST(MemoryTest, QueensCountedWithLittleMemoryCountEveryPlacement) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any such limit";
#else
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, "16 2 queen 16\n");
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    start.in_child = [] {
        const rlimit address_space{rlim_t{100} << 20, rlim_t{100} << 20};
        ::setrlimit(RLIMIT_AS, &address_space);
    };
    int status = 0;
    ASSERT_TRUE(run_to_end(work.path, start, status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(read_file(work.path + "/console").ends_with("Placements: 14772512\n"));
    EXPECT_EQ(read_file(work.path + "/err"), "");
#endif
}

// The placements counted by the last progress line in `text`, if any.
[[maybe_unused]] std::uint64_t last_counted(const std::string& text) {
    const std::size_t at = text.rfind("counted ");
    if (at == std::string::npos) return 0;
    std::uint64_t counted = 0;
    for (std::size_t i = at + 8;
         i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ','); ++i)
        if (text[i] != ',') counted = counted * 10 + static_cast<std::uint64_t>(text[i] - '0');
    return counted;
}

// A count whose table does not fit, with standard error a terminal (so
// that the forecast walks beside it): where the main thread has no memory
// for a board of its own, the count ends with its status and its line;
// nothing waits for a part that no one walks. How much of the limit the
// threads' stacks and the allocator's arenas take depends on when each
// thread first allocates: where the boards all fit after all, the walk
// (which cannot end) must be seen counting on, and end on an interrupt.
TEST(MemoryTest, ACountWithNoBoardForTheMainThreadEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any such limit";
#else
    const WorkingDirectory work;
    int terminal = -1, program_side = -1;
    ASSERT_EQ(::openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    Start start;
    start.input = answers_in(work.path, "30 2 king 100\n");
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    start.in_child = [program_side] {
        ::dup2(program_side, STDERR_FILENO);
        const rlimit address_space{rlim_t{400} << 20, rlim_t{400} << 20};
        ::setrlimit(RLIMIT_AS, &address_space);
    };
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    ::close(program_side);
    // The terminal read as it comes, until the program ends or the given
    // time has gone; false if it has not ended.
    std::string shown;
    const auto read_for = [&](std::chrono::seconds longest) {
        const auto deadline = std::chrono::steady_clock::now() + longest;
        char chunk[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd readable{terminal, POLLIN, 0};
            if (::poll(&readable, 1, 100) != 1) continue;
            const ssize_t got = ::read(terminal, chunk, sizeof chunk);
            if (got <= 0) return true;
            shown.append(chunk, static_cast<std::size_t>(got));
        }
        return false;
    };
    int status = 0;
    if (read_for(std::chrono::seconds(20))) {
        ::close(terminal);
        ASSERT_TRUE(wait_for_end(pid, status, 5)) << "the count hung";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 5) << WEXITSTATUS(status);
        return;
    }
    // Still running: it is walking, not waiting for a part.
    const std::uint64_t before = last_counted(shown);
    ASSERT_FALSE(read_for(std::chrono::seconds(3))) << "ended between two looks";
    EXPECT_GT(last_counted(shown), before) << "the count stands still:\n" << shown;
    ::kill(pid, SIGINT);
    read_for(std::chrono::seconds(10));
    ::close(terminal);
    ASSERT_TRUE(wait_for_end(pid, status, 5)) << "the count did not stop";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
#endif
}

}  // namespace
}  // namespace chess::testing
