// The program interrupted in the middle of a long, output-heavy run, and
// driven from a terminal one answer at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "run_program.h"

namespace chess::testing {
namespace {

const std::string equals = std::string(42, '=') + "\n";
const std::string hyphens = std::string(42, '-') + "\n";
const std::string label = "Result \xE2\x84\x96 ";

// The number of whole result blocks of side `side` that `text` holds, one
// after another and numbered 1, 2, ...; -1 if it holds anything else.
long whole_blocks(const std::string& text, int side) {
    std::size_t at = 0;
    long count = 0;
    const auto take = [&](const std::string& expected) {
        if (text.compare(at, expected.size(), expected) != 0) return false;
        at += expected.size();
        return true;
    };
    while (at < text.size()) {
        if (!take(equals)) return -1;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c)
                if (!take(" 0 ") && !take(" + ")) return -1;
            if (!take("\n")) return -1;
        }
        if (!take(hyphens) || !take(label + std::to_string(count + 1) + "\n") || !take(equals)) return -1;
        ++count;
    }
    return count;
}

pid_t start_program(const std::string& dir, const std::string& input_path, int out_fd) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int in = ::open(input_path.c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out_fd, STDOUT_FILENO);
        ::execl(CHESS_PROGRAM, CHESS_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

const char* const knights_dialogue = "6 2 knight 8\n";
const std::string knights_prompts =
    "You can input only even values.\nInput the size of the board: " + hyphens +
    "You can choose these actions: \n1. Maximum number of figures on the board;\n2. Placing of figures.\n" + hyphens +
    "Input type of figure: \nking, queen, rook, bishop, knight\n" + hyphens +
    "Max: 18\nInput the amount of figures\nThe amount must not exceed the max\nAll results will save in file\n";

class InterruptTest : public ::testing::TestWithParam<int> {};

// Stopped by a signal, the program leaves whole blocks 1..k in the results
// file and the same on the console, and ends as the signal would.
TEST_P(InterruptTest, LeavesWholeBlocksAndEndsByTheSignal) {
    const int signal_number = GetParam();
    const std::string dir = make_temporary_directory();
    write_file(dir + "/in", knights_dialogue);
    const int out = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = start_program(dir, dir + "/in", out);
    ::close(out);
    // Wait until results are being written, then interrupt.
    for (int i = 0; i < 500 && (!std::filesystem::exists(dir + "/figure") ||
                                std::filesystem::file_size(dir + "/figure") < 1'000'000);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const std::string figure = read_file(dir + "/figure");
    const long blocks = whole_blocks(figure, 6);
    EXPECT_GT(blocks, 0);
    EXPECT_LT(blocks, 688946) << "the run was not interrupted";
    EXPECT_EQ(read_file(dir + "/console"), knights_prompts + figure);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The long knights run in a fresh directory, its console a pipe whose
// reading end is handed back in `console`.
pid_t start_knights_into_pipe(const std::string& dir, int& console) {
    write_file(dir + "/in", knights_dialogue);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
    const pid_t pid = start_program(dir, dir + "/in", pipe_ends[1]);
    ::close(pipe_ends[1]);
    console = pipe_ends[0];
    return pid;
}

// A console reader that goes away (a pipe into head) ends the program as
// SIGPIPE would; the results file still holds whole blocks only.
TEST(InterruptTest, ConsoleReaderGoneEndsByBrokenPipe) {
    const std::string dir = make_temporary_directory();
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
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    const std::string figure = read_file(dir + "/figure");
    EXPECT_GT(whole_blocks(figure, 6), 0);
    head.resize(got);
    EXPECT_EQ(head, (knights_prompts + figure).substr(0, got)) << "the console disagrees with the results file";
    std::filesystem::remove_all(dir);
}

// A console reader that stops reading (a paused pager) leaves the program
// blocked on a full pipe; a signal still stops it at once, with the results
// file in whole blocks.
TEST(InterruptTest, StalledConsoleReaderDoesNotHoldTheStop) {
    const std::string dir = make_temporary_directory();
    int console = -1;
    const pid_t pid = start_knights_into_pipe(dir, console);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the pipe is full by now
    ::kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(console);
    ASSERT_TRUE(ended) << "still writing to a reader that does not read";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_GE(whole_blocks(read_file(dir + "/figure"), 6), 0);
    std::filesystem::remove_all(dir);
}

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
    const std::string dir = make_temporary_directory();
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
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chess::testing
