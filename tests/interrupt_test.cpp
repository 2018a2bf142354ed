// The program stopped by a signal in the middle of a long, output-heavy run,
// with its console on a file, a pipe, a slowly read pipe or a terminal; and
// driven from a terminal one answer at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

std::string signal_name(int signal_number) {
    if (signal_number >= SIGRTMIN) return "RTMIN" + std::to_string(signal_number - SIGRTMIN);
    return sigabbrev_np(signal_number);
}

// Waits until the results file holds at least `bytes`, or a few seconds.
void wait_for_results(const std::string& dir, std::uintmax_t bytes) {
    const std::string figure = dir + "/figure";
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(figure, error) >= bytes && !error) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

enum class Console { file, pipe, slow_pipe, terminal };

std::string console_name(Console console) {
    switch (console) {
        case Console::file:
            return "File";
        case Console::pipe:
            return "Pipe";
        case Console::slow_pipe:
            return "SlowPipe";
        case Console::terminal:
            return "Terminal";
    }
    return "";
}

// Cases print as names in test listings, not as raw bytes.
void PrintTo(Console console, std::ostream* out) { *out << console_name(console); }

// The knights run with its console on `console`, stopped by `signal_number`
// once some results are out; what the console showed, as far as its reader
// read, and how the run ended.
struct Stopped {
    std::string console;
    std::string figure;
    std::string err;
    int status = 0;
};

// `shown` with each carriage return before a newline taken out, in one pass.
std::string without_carriage_returns(const std::string& shown) {
    std::string text;
    text.reserve(shown.size());
    for (std::size_t at = 0; at < shown.size(); ++at)
        if (shown[at] != '\r' || at + 1 == shown.size() || shown[at + 1] != '\n') text.push_back(shown[at]);
    return text;
}

// `burst` sends a second signal a millisecond after the first, as
// `timeout` signals the program and then its process group.
Stopped stop_knights(Console console, int signal_number, bool burst = false) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    Start start;
    start.input = answers_in(dir, long_knights.answers);
    // Whoever started the tests may ignore the signal; a user's shell does not.
    start.in_child = [signal_number] { std::signal(signal_number, SIG_DFL); };
    int reading_end = -1;
    if (console == Console::file) {
        start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } else if (console == Console::terminal) {
        int terminal = -1;
        if (::openpty(&reading_end, &terminal, nullptr, nullptr, nullptr) != 0) return {};
        ::fcntl(reading_end, F_SETFD, FD_CLOEXEC);
        start.output = terminal;
    } else {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        reading_end = ends[0];
        start.output = ends[1];
    }
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    const auto interrupt = [pid, signal_number, burst] {
        ::kill(pid, signal_number);
        if (!burst) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, signal_number);
    };
    Stopped run;
    if (console == Console::file) {
        wait_for_results(dir, 1'000'000);
        interrupt();
    } else {
        const bool slow = console == Console::slow_pipe;
        run.console = read_to_end(reading_end, slow ? 8192 : 1 << 16, std::chrono::microseconds(slow ? 500 : 0),
                                  1'000'000, interrupt);
        ::close(reading_end);
    }
    int status = 0;
    if (!wait_for_end(pid, status)) ADD_FAILURE() << "the run did not end";
    run.status = status;
    if (console == Console::file) run.console = read_file(dir + "/console");
    // A terminal shows every newline as a carriage return and a newline.
    if (console == Console::terminal) run.console = without_carriage_returns(run.console);
    run.figure = read_file(dir + "/figure");
    run.err = read_file(dir + "/err");
    return run;
}

class StopSignalTest : public ::testing::TestWithParam<std::tuple<Console, int>> {};

// Stopped part way, the program leaves whole blocks 1..k in the results
// file; the console holds whole blocks too, as many as its reader took,
// each the same as in the file; standard error says how many the file has,
// and the run ends as the signal would.
TEST_P(StopSignalTest, LeavesWholeBlocksSaysSoAndEndsByTheSignal) {
    const auto [console, signal_number] = GetParam();
    const Stopped run = stop_knights(console, signal_number);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit status " << WEXITSTATUS(run.status) << ", " << run.err;
    EXPECT_EQ(WTERMSIG(run.status), signal_number);
    const long saved = whole_blocks(run.figure, 6);
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, long_knights.results) << "the run was not stopped part way";
    const long shown = knights_console_blocks(run.console);
    EXPECT_GE(shown, 0) << "the console ends inside a block";
    EXPECT_LE(shown, saved);
    const std::size_t prompts = std::min(run.console.size(), knights_prompts.size());
    EXPECT_EQ(run.figure.compare(0, run.console.size() - prompts, run.console, prompts), 0)
        << "the console disagrees with the results file";
    if (console == Console::file) {
        EXPECT_EQ(shown, saved);
    }
    EXPECT_EQ(run.err, interrupted_line(saved));
}

// Every stop signal on a console that is a file, and SIGINT on every other
// console: the signal and the console are handled apart.
std::vector<std::tuple<Console, int>> stop_cases() {
    std::vector<std::tuple<Console, int>> cases;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                    SIGXCPU, SIGPIPE, SIGRTMIN + 2})
        cases.emplace_back(Console::file, signal_number);
    for (const Console console : {Console::pipe, Console::slow_pipe, Console::terminal})
        cases.emplace_back(console, SIGINT);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(stop_cases()), [](const auto& info) {
    return console_name(std::get<0>(info.param)) + signal_name(std::get<1>(info.param));
});

// Two signals a millisecond apart are one request: the console is still
// written out in whole blocks for a reader that takes them slowly.
TEST(InterruptTest, ABurstOfSignalsIsOneRequest) {
    const Stopped run = stop_knights(Console::slow_pipe, SIGINT, true);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit status " << WEXITSTATUS(run.status) << ", " << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGINT);
    const long saved = whole_blocks(run.figure, 6);
    EXPECT_EQ(knights_console_blocks(run.console), saved) << "the console was not written out whole";
    EXPECT_EQ(run.err, interrupted_line(saved));
}

// The long knights run in a fresh directory, its console a pipe whose
// reading end is handed back in `console`.
pid_t start_knights_into_pipe(const std::string& dir, int& console, bool non_blocking = false) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    if (non_blocking) ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    Start start;
    start.input = answers_in(dir, long_knights.answers);
    start.output = ends[1];
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(ends[1]);
    console = ends[0];
    return pid;
}

// A console reader that goes away (a pipe into head) is a normal end: the
// program ends as SIGPIPE would, quietly, and the results file still holds
// whole blocks only.
TEST(InterruptTest, ConsoleReaderGoneEndsByBrokenPipe) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    int console = -1;
    const pid_t pid = start_knights_into_pipe(dir, console);
    ASSERT_GT(pid, 0);
    std::string head(3'000'000, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(console, head.data() + got, head.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(console);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    const std::string figure = read_file(dir + "/figure");
    EXPECT_GT(whole_blocks(figure, 6), 0);
    head.resize(got);
    EXPECT_EQ(head, (knights_prompts + figure).substr(0, got)) << "the console disagrees with the results file";
    EXPECT_EQ(read_file(dir + "/err"), "");
}

class StalledConsoleTest : public ::testing::TestWithParam<std::tuple<bool, int>> {};

// A console reader that stops reading (a paused pager) leaves the program
// waiting on a full pipe, blocking or not. One signal still stops it, after
// a moment's wait for the reader, a second one at once; either way the
// results file is written out in whole blocks.
TEST_P(StalledConsoleTest, TheSignalStopsTheRun) {
    const auto [non_blocking, signals] = GetParam();
    const WorkingDirectory work;
    const std::string& dir = work.path;
    int console = -1;
    const pid_t pid = start_knights_into_pipe(dir, console, non_blocking);
    ASSERT_GT(pid, 0);
    // Blocks on the console were written to the results file before it.
    ASSERT_TRUE(wait_until_holds(console, knights_prompts.size())) << "no block came";
    ASSERT_TRUE(wait_until_blocked(pid)) << "never waited on the full pipe";
    // A second signal counts as a second request only well after the first.
    for (int i = 0; i < signals; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, SIGINT);
    }
    int status = 0;
    const bool ended = wait_for_end(pid, status, 20);
    ::close(console);
    ASSERT_TRUE(ended) << "still writing to a reader that does not read";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const long saved = whole_blocks(read_file(dir + "/figure"), 6);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(read_file(dir + "/err"), interrupted_line(saved));
}

INSTANTIATE_TEST_SUITE_P(Pipes, StalledConsoleTest, ::testing::Combine(::testing::Bool(), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "NonBlocking" : "Blocking") +
                                    (std::get<1>(info.param) == 1 ? "OneSignal" : "TwoSignals");
                         });

class IgnoredSignalTest : public ::testing::TestWithParam<int> {};

// Under nohup (SIGHUP ignored) or as a background job of a script (SIGINT
// ignored), the signal stays ignored: the run goes on to its end.
TEST_P(IgnoredSignalTest, RunCompletes) {
    const int signal_number = GetParam();
    const WorkingDirectory work;
    const std::string& dir = work.path;
    const PipedRun run = start_short_knights_piped(dir, [signal_number] { std::signal(signal_number, SIG_IGN); });
    ASSERT_GE(run.pid, 0);
    const pid_t pid = run.pid;
    const std::string shown =
        read_to_end(run.console, 8192, std::chrono::microseconds(200), 1'000'000, [pid, signal_number] {
            for (int i = 0; i < 3; ++i) ::kill(pid, signal_number);
        });
    ::close(run.console);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string figure = read_file(dir + "/figure");
    EXPECT_EQ(whole_blocks(figure, 6), short_knights.results);
    EXPECT_TRUE(same_bytes(shown, knights_prompts + figure));
    EXPECT_EQ(read_file(dir + "/err"), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalTest, ::testing::Values(SIGHUP, SIGINT),
                         [](const auto& info) { return signal_name(info.param); });

// Reads what the terminal shows until `expected` appears; false if it does
// not within a few seconds, i.e. the program waits without showing it.
bool shows(int terminal, std::string& screen, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen.find(expected) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n <= 0) return false;
        screen.append(chunk, static_cast<std::size_t>(n));
    }
    screen.erase(0, screen.find(expected) + expected.size());
    return true;
}

// Each prompt is on the screen before its answer is typed: the program
// never waits behind an unwritten buffer.
TEST(TerminalTest, EveryPromptShowsBeforeTheProgramWaits) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execl(CHESS_PROGRAM, CHESS_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string screen;
    const std::pair<const char*, const char*> steps[] = {
        {"Input the size of the board: ", "4\n"},
        {"2. Placing of figures.\r\n", "2\n"},
        {"king, queen, rook, bishop, knight\r\n------------------------------------------\r\n", "queen\n"},
        {"All results will save in file\r\n", "4\n"},
    };
    for (const auto& [prompt, answer] : steps) {
        ASSERT_TRUE(shows(terminal, screen, prompt)) << "not shown before the answer: " << prompt;
        ASSERT_EQ(::write(terminal, answer, std::strlen(answer)), static_cast<ssize_t>(std::strlen(answer)));
    }
    EXPECT_TRUE(shows(terminal, screen, "Result \xE2\x84\x96 2\r\n"));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(whole_blocks(read_file(dir + "/figure"), 4), 2);
}

// Ctrl-C at a prompt: the terminal echoes ^C behind the prompt, and what
// the program then says starts on a line of its own.
TEST(TerminalTest, ALineAfterCtrlCAtAPromptStandsOnItsOwn) {
    const WorkingDirectory work;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(work.path.c_str()) != 0) ::_exit(126);
        std::signal(SIGINT, SIG_DFL);
        ::execl(CHESS_PROGRAM, CHESS_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string screen;
    ASSERT_TRUE(shows(terminal, screen, "Input the size of the board: "));
    ASSERT_EQ(::write(terminal, "\x03", 1), 1);
    // What follows the prompt (shows() keeps only what follows what it found).
    EXPECT_TRUE(shows(terminal, screen, "^C\r\nchess-figures: interrupted; figure holds no results\r\n"))
        << ::testing::PrintToString(screen);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
}

}  // namespace
}  // namespace chess::testing
