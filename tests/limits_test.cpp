// The program on the largest board, each kind at the most figures that fit,
// with a call stack of only 64 KiB: no search leans on the depth of the call
// stack, however many levels deep it goes. The console is a pipe whose
// reader takes the first blocks and goes, as head would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

constexpr int side = 1000;
constexpr rlim_t small_stack = rlim_t{64} * 1024;

struct LimitCase {
    const char* figure;
    int amount;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.amount << " " << c.figure << " on " << side << "x" << side;
}

// One result block of side 1000 is 3 MB: this is more than one block and
// less than two, so that even knights, whose two results are all there is,
// still have bytes to write when the reader goes.
constexpr std::size_t console_bytes = 4'000'000;

// Up to `bytes` from `fd`, or less at its end or once `seconds` have passed.
std::string read_head(int fd, std::size_t bytes, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string got;
    std::string buffer(1 << 16, '\0');
    while (got.size() < bytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), bytes - got.size()));
        if (n <= 0) break;
        got.append(buffer, 0, static_cast<std::size_t>(n));
    }
    return got;
}

struct HeadRun {
    std::string console;  // what the reader took
    std::string figure;
    std::string err;
    int status = 0;
    bool ended = false;  // by itself, before the deadline
};

// The run of `c` with a 64 KiB call stack, its console read by a reader
// that goes after console_bytes.
HeadRun run_with_small_stack(const LimitCase& c) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    Start start;
    start.input = answers_in(dir, std::to_string(side) + "\n2\n" + c.figure + "\n" + std::to_string(c.amount) + "\n");
    start.output = ends[1];
    start.in_child = [] {
        rlimit stack{};
        ::getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = small_stack;
        if (::setrlimit(RLIMIT_STACK, &stack) != 0) ::_exit(125);
    };
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(ends[1]);
    HeadRun run;
    run.console = read_head(ends[0], console_bytes, 60);
    ::close(ends[0]);
    run.ended = wait_for_end(pid, run.status);
    run.figure = read_file(dir + "/figure");
    run.err = read_file(dir + "/err");
    return run;
}

std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) return std::string("signal ") + sigabbrev_np(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

class SmallStackTest : public ::testing::TestWithParam<LimitCase> {};

// The run shows its first blocks, and when the reader goes it ends as
// SIGPIPE would, quietly, with whole blocks in the results file, the same
// as the console's.
TEST_P(SmallStackTest, ShowsTheFirstBlocksAndEndsByBrokenPipe) {
    const HeadRun run = run_with_small_stack(GetParam());
    ASSERT_TRUE(run.ended) << "still running after the reader went";
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE)
        << how_it_ended(run.status) << ", " << run.err;
    EXPECT_EQ(run.console.size(), console_bytes);
    EXPECT_EQ(run.err, "");
    EXPECT_GT(whole_blocks(run.figure, side), 0);
    const std::size_t first_block = run.console.find(equals_line);
    ASSERT_NE(first_block, std::string::npos) << "no result shown";
    EXPECT_EQ(run.figure.compare(0, run.console.size() - first_block, run.console, first_block), 0)
        << "the console disagrees with the results file";
}

// The most figures of each kind that fit on the board, but for queens: a
// thousand of them take long before their first result, and 768 already
// take seconds; 767 answer at once and still go 767 levels deep.
INSTANTIATE_TEST_SUITE_P(Kinds, SmallStackTest,
                         ::testing::Values(LimitCase{"king", 250000}, LimitCase{"queen", 767}, LimitCase{"rook", 1000},
                                           LimitCase{"bishop", 1998}, LimitCase{"knight", 500000}),
                         [](const auto& info) { return std::string(info.param.figure); });

}  // namespace
}  // namespace chess::testing
