// A long listing at a terminal that shows its text at a person's pace: a
// pseudo-terminal read a little at a time, and tmux with the dialogue typed
// in. The program holds no more than its window while the terminal is
// behind, a Ctrl-C is soon over, and the console and the results file hold
// the same first whole blocks of the single walk. A pipe that slows once
// the workers have started holds them to the window in the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Ten kings 25 on a board of side 10: 32 million blocks, far more than any
// terminal shows in a test.
constexpr const char* kings_answers = "10 2 king 25\n";
constexpr int kings_side = 10;

// The most a process holds, as the kernel counts it, in KiB; 0 if unknown.
long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// What a listing may hold at a terminal however slow it is, in KiB: its
// window of blocks is a few chunks, and the rest is the program itself and
// a board and a stack for each thread. Under a sanitizer the program's own
// memory is many times larger, and only its growth is checked.
constexpr long terminal_bound_kib(int threads) { return (8 + 2 * static_cast<long>(threads)) * 1024; }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
// How much the peak may still grow once a listing at a terminal has run a
// while, in KiB: under a sanitizer also what it keeps of the threads'
// histories and of the chunks freed, which grows by megabytes.
constexpr long later_growth_kib = sanitized ? 16 * 1024 : 4096;

// A stop is soon over at a terminal: the test gives it a second, many
// times what it takes, so that a loaded machine does not fail it.
constexpr auto stop_within = std::chrono::seconds(1);

// Reads the terminal `bytes` at a time with `pause` after each, for `during`
// or until it ends, appending to `shown`; false once it has ended.
bool read_slowly(int terminal, std::string& shown, Clock::duration during) {
    const auto until = Clock::now() + during;
    char chunk[4096];
    while (Clock::now() < until) {
        const ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n <= 0) return false;
        shown.append(chunk, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The first `bytes` of what --jobs 1 writes to a pipe for `answers`: the
// single walk's first blocks, after the prompts.
std::string single_walk_start(const char* answers, std::size_t bytes) {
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
    std::string got;
    char chunk[1 << 16];
    while (got.size() < bytes) {
        const ssize_t n = ::read(console[0], chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(console[0]);
    int status = 0;
    wait_for_end(pid, status);
    return got.substr(0, bytes);
}

// `shown` with each carriage return before a newline taken out.
std::string as_written(const std::string& shown) {
    std::string text;
    for (std::size_t at = 0; at < shown.size(); ++at)
        if (shown[at] != '\r' || at + 1 == shown.size() || shown[at + 1] != '\n') text.push_back(shown[at]);
    return text;
}

// The prompts of the kings' dialogue, as the console shows them.
std::string kings_prompts() {
    return "You can input only even values.\nInput the size of the board: " + hyphen_line +
           "You can choose these actions: \n1. Maximum number of figures on the board;\n2. Placing of figures.\n" +
           hyphen_line + "Input type of figure: \nking, queen, rook, bishop, knight\n" + hyphen_line +
           "Max: 25\nInput the amount of figures\nThe amount must not exceed the max\nAll results will save in file\n";
}

class SlowTerminalTest : public ::testing::TestWithParam<int> {};

// At 4 KiB every 2 ms the terminal takes 2 MB a second, a few hundredth of
// what the search finds: the program waits for it, holding its window and
// no more; Ctrl-C then ends the run at once, with the console brought up
// to the results file, both the single walk's first blocks.
TEST_P(SlowTerminalTest, HoldsItsWindowAndStopsAtOnce) {
    const int jobs = GetParam();
    const WorkingDirectory work;
    int terminal = -1, program_side = -1;
    ASSERT_EQ(::openpty(&terminal, &program_side, nullptr, nullptr, nullptr), 0);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    Start start;
    start.input = answers_in(work.path, kings_answers);
    start.output = program_side;
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    if (jobs > 0) start.arguments = {"--jobs", std::to_string(jobs)};
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(program_side);
    std::string shown;
    ASSERT_TRUE(read_slowly(terminal, shown, std::chrono::milliseconds(700)));
    const long early = peak_kib(pid);
    ASSERT_TRUE(read_slowly(terminal, shown, std::chrono::seconds(2)));
    const long peak = peak_kib(pid);
    const auto signalled = Clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() - signalled < std::chrono::seconds(20)) {
        read_slowly(terminal, shown, std::chrono::milliseconds(10));
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    const auto stopped_after = Clock::now() - signalled;
    if (!ended) wait_for_end(pid, status, 0);
    read_slowly(terminal, shown, std::chrono::milliseconds(50));
    ::close(terminal);
    ASSERT_TRUE(ended) << "the run did not end within 20 s of Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_LT(stopped_after, stop_within)
        << std::chrono::duration_cast<std::chrono::milliseconds>(stopped_after).count() << " ms";
    const int threads = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
    if (!sanitized) {
        EXPECT_LE(peak, terminal_bound_kib(threads)) << "KiB at the peak";
    }
    EXPECT_LE(peak, early + later_growth_kib) << "KiB at the peak, against " << early << " KiB after 0.7 s";
    const std::string figure = read_file(work.path + "/figure");
    const long saved = whole_blocks(figure, kings_side);
    EXPECT_GT(saved, 0);
    const std::string console = as_written(shown);
    const std::string prompts = kings_prompts();
    ASSERT_EQ(console.compare(0, prompts.size(), prompts), 0);
    EXPECT_TRUE(console.substr(prompts.size()) == figure) << "the console is not the results file's blocks";
    EXPECT_TRUE(single_walk_start(kings_answers, prompts.size() + figure.size()).substr(prompts.size()) == figure)
        << "not the single walk's first blocks";
}

INSTANTIATE_TEST_SUITE_P(Threads, SlowTerminalTest, ::testing::Values(1, 0), [](const auto& info) {
    return info.param == 1 ? std::string("OneThread") : std::string("EveryProcessor");
});

// Six rooks on a board of side 8: 195 MB of small blocks, which one thread
// finds in a tenth of a second, many times faster than the slow console.
constexpr const char* rooks_answers = "8 2 rook 6\n";
constexpr int rooks_side = 8;

// What the console is read of at full speed, so that the outputs wait for
// the search and the workers start: a tenth of the rooks' listing.
constexpr std::size_t read_at_full_speed = std::size_t{16} << 20;

// Reads `fd` as fast as it gives until `shown` holds `bytes`; false if it
// ended first.
bool read_fast(int fd, std::string& shown, std::size_t bytes) {
    char chunk[1 << 16];
    while (shown.size() < bytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Reads `fd` to its end, giving up after `longest`; false if it did.
bool read_to_end_within(int fd, std::string& shown, std::chrono::seconds longest) {
    const auto until = Clock::now() + longest;
    char chunk[1 << 16];
    for (pollfd ready{fd, POLLIN, 0}; Clock::now() < until;) {
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return true;
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    return false;
}

class SlowPipeTest : public ::testing::TestWithParam<int> {};

// A console read at full speed at first, so that the workers start, and
// then at 4 KiB every 2 ms: the workers, far faster than it, stop at the
// window of blocks found ahead of it, and the run holds no more than when
// the console slowed. Ctrl-C then leaves on the console and in the results
// file the same first whole blocks, the single walk's.
TEST_P(SlowPipeTest, HoldsTheWorkersToTheWindow) {
    const int jobs = GetParam();
    const WorkingDirectory work;
    int console[2];
    ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    Start start;
    start.input = answers_in(work.path, rooks_answers);
    start.output = console[1];
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    if (jobs > 0) start.arguments = {"--jobs", std::to_string(jobs)};
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(console[1]);
    std::string shown;
    ASSERT_TRUE(read_fast(console[0], shown, read_at_full_speed));
    const long slowed_at = peak_kib(pid);
    ASSERT_TRUE(read_slowly(console[0], shown, std::chrono::seconds(2)));
    const long peak = peak_kib(pid);
    ::kill(pid, SIGINT);
    const bool ended = read_to_end_within(console[0], shown, std::chrono::seconds(20));
    ::close(console[0]);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status, ended ? 20 : 0)) << "the run did not end within 20 s of Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    // Under a sanitizer the memory held grows with what it keeps of each
    // chunk freed and of each thread's history: only the bytes are checked.
    const int threads = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
    // On fewer than eight threads the listing's fast start alone holds more
    // than the bound (13 to 21 MB at two to four), so there only the growth
    // once the console slows is held: the window may still fill then, up
    // to a couple of mebibytes a thread, where workers running ahead of
    // the console held a hundred mebibytes more.
    if (!sanitized) {
        if (threads >= 8) {
            EXPECT_LE(peak, terminal_bound_kib(threads)) << "KiB at the peak";
        }
        EXPECT_LE(peak, slowed_at + 2048L * threads)
            << "KiB at the peak, against " << slowed_at << " KiB as the console slowed";
    }
    const std::string figure = read_file(work.path + "/figure");
    const long saved = whole_blocks(figure, rooks_side);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(read_file(work.path + "/err"), interrupted_line(saved));
    ASSERT_GE(shown.size(), figure.size());
    EXPECT_TRUE(shown.compare(shown.size() - figure.size(), figure.size(), figure) == 0)
        << "the console does not end on the results file's blocks";
    EXPECT_TRUE(single_walk_start(rooks_answers, shown.size()) == shown)
        << "not the single walk's prompts and first blocks";
}

INSTANTIATE_TEST_SUITE_P(Threads, SlowPipeTest, ::testing::Values(8, 0), [](const auto& info) {
    return info.param == 8 ? std::string("EightThreads") : std::string("EveryProcessor");
});

// A command of the test's own tmux server, on a socket in `dir`.
int tmux(const std::string& dir, const std::string& arguments) {
    return std::system(("tmux -S '" + dir + "/tmux' " + arguments + " >/dev/null 2>&1").c_str());
}

std::string tmux_output(const std::string& dir, const std::string& arguments) {
    const std::string out = dir + "/tmux.out";
    if (std::system(("tmux -S '" + dir + "/tmux' " + arguments + " >'" + out + "' 2>/dev/null").c_str()) != 0)
        return {};
    std::string text = read_file(out);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// In a real terminal emulator, with the dialogue typed key by key: the same
// bound while tmux shows the blocks at its own pace, and Ctrl-C, typed
// too, leaves whole blocks and ends the run at once.
TEST(TmuxTest, TypedDialogueHoldsItsWindowAndCtrlCStopsAtOnce) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const WorkingDirectory work;
    const std::string& dir = work.path;
    const std::string command = "cd '" + dir + "' && exec '" + CHESS_PROGRAM + "' 2>err";
    ASSERT_EQ(tmux(dir, "new-session -d -x 100 -y 30 \"" + command + "\""), 0) << "tmux could not start";
    tmux(dir, "set-option -g remain-on-exit on");
    const auto pane = [&](const std::string& format) {
        return tmux_output(dir, "display-message -p '" + format + "'");
    };
    const pid_t pid = std::atoi(pane("#{pane_pid}").c_str());
    ASSERT_GT(pid, 0);
    for (const char* answer : {"10", "2", "king", "25"}) {
        for (const char* key = answer; *key != '\0'; ++key) tmux(dir, std::string("send-keys -l '") + *key + "'");
        tmux(dir, "send-keys Enter");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const long early = peak_kib(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long peak = peak_kib(pid);
    const auto signalled = Clock::now();
    tmux(dir, "send-keys C-c");
    while (pane("#{pane_dead}") != "1" && Clock::now() - signalled < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopped_after = Clock::now() - signalled;
    const std::string dead = pane("#{pane_dead} #{pane_dead_status}");
    tmux(dir, "kill-server");
    ASSERT_EQ(dead.substr(0, 1), "1") << "the run did not end within 20 s of Ctrl-C";
    EXPECT_LT(stopped_after, stop_within)
        << std::chrono::duration_cast<std::chrono::milliseconds>(stopped_after).count() << " ms";
    const int threads = static_cast<int>(std::thread::hardware_concurrency());
    if (!sanitized) {
        EXPECT_LE(peak, terminal_bound_kib(threads)) << "KiB at the peak";
    }
    EXPECT_LE(peak, early + later_growth_kib) << "KiB at the peak, against " << early << " KiB after 0.7 s";
    const std::string figure = read_file(dir + "/figure");
    const long saved = whole_blocks(figure, kings_side);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(read_file(dir + "/err"), interrupted_line(saved));
}

}  // namespace
}  // namespace chess::testing
