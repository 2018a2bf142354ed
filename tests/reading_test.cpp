// A stop signal while the dialogue reads its first answer, from a standard
// input that never ends: bytes that never stop coming (an endless token, an
// endless run of white space) or that never come at all. Each run ends by the
// signal, at once, with only the interrupted line on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

const std::string size_prompt = "You can input only even values.\nInput the size of the board: ";

enum class Input {
    dev_zero,                  // NUL bytes: one endless token, never a wait
    file_of_spaces,            // a regular file far longer than the time it is read in
    pipe_of_spaces,            // kept full by the test
    silent_pipe,               // held open, never written
    silent_non_blocking_pipe,  // the same, left non-blocking
    silent_terminal,           // a terminal no one types on
};

std::string input_name(Input input) {
    switch (input) {
        case Input::dev_zero:
            return "DevZero";
        case Input::file_of_spaces:
            return "FileOfSpaces";
        case Input::pipe_of_spaces:
            return "PipeOfSpaces";
        case Input::silent_pipe:
            return "SilentPipe";
        case Input::silent_non_blocking_pipe:
            return "SilentNonBlockingPipe";
        case Input::silent_terminal:
            return "SilentTerminal";
    }
    return "";
}

// Cases print as names in test listings, not as raw bytes.
void PrintTo(Input input, std::ostream* out) { *out << input_name(input); }

// 200 MB: the program takes a good part of a second to read it whole, while
// the signal comes as soon as the prompt shows.
constexpr std::size_t spaces_file_size = 200u << 20;

// The program's standard input and every descriptor of the test's own
// behind it, closed when the test ends; a pipe of spaces is kept full by a
// thread until then. The test holds the pipe's reading end too, so that its
// writes never meet a pipe without a reader.
struct HeldInput {
    int for_program = -1;
    std::vector<int> held;
    std::jthread feeder;

    HeldInput() = default;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;
    ~HeldInput() {
        feeder = {};  // stopped and joined before its pipe closes
        for (const int fd : held) ::close(fd);
    }
};

// Writes spaces into a non-blocking pipe, waiting while it is full, until
// asked to stop.
void keep_full_of_spaces(const std::stop_token& stop, int fd) {
    const std::string spaces(1 << 16, ' ');
    while (!stop.stop_requested()) {
        if (::write(fd, spaces.data(), spaces.size()) >= 0) continue;
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, 10);
    }
}

bool write_spaces_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string spaces(1 << 20, ' ');
    bool written = true;
    for (std::size_t at = 0; at < spaces_file_size && written; at += spaces.size())
        written = ::write(fd, spaces.data(), spaces.size()) == static_cast<ssize_t>(spaces.size());
    return ::close(fd) == 0 && written;
}

// False when the input could not be made.
bool hold_input(Input input, const std::string& dir, HeldInput& held) {
    int ends[2] = {-1, -1};
    switch (input) {
        case Input::dev_zero:
            held.for_program = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
            held.held = {held.for_program};
            break;
        case Input::file_of_spaces:
            if (!write_spaces_file(dir + "/spaces")) return false;
            held.for_program = ::open((dir + "/spaces").c_str(), O_RDONLY | O_CLOEXEC);
            held.held = {held.for_program};
            break;
        case Input::pipe_of_spaces:
        case Input::silent_pipe:
        case Input::silent_non_blocking_pipe:
            if (::pipe2(ends, O_CLOEXEC) != 0) return false;
            held.for_program = ends[0];
            held.held = {ends[0], ends[1]};
            if (input == Input::silent_non_blocking_pipe) ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
            if (input == Input::pipe_of_spaces) {
                ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
                held.feeder = std::jthread(keep_full_of_spaces, ends[1]);
            }
            break;
        case Input::silent_terminal:
            if (::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
            ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
            ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
            held.for_program = ends[1];
            held.held = {ends[0], ends[1]};
            break;
    }
    return held.for_program >= 0;
}

// Reads `size` bytes from `fd`, or what came of them within a generous
// guard against a program that never writes them.
std::string read_bytes(int fd, std::size_t size) {
    std::string got;
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

class StopWhileReadingTest : public ::testing::TestWithParam<Input> {};

// The signal comes as soon as the size is asked for; nothing but the
// prompt stands on the console, even when the signal cut an answer short.
TEST_P(StopWhileReadingTest, EndsByTheSignalAndSaysOnlyThat) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    HeldInput input;
    ASSERT_TRUE(hold_input(GetParam(), dir, input));
    int console[2];
    ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    Start start;
    start.input = input.for_program;
    start.output = console[1];
    // Whoever started the tests may ignore the signal; a user's shell does not.
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t pid = start_program(dir, start);
    ::close(console[1]);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(read_bytes(console[0], size_prompt.size()), size_prompt);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status, 30)) << "still reading after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_EQ(read_to_end(console[0]), "");
    ::close(console[0]);
    EXPECT_EQ(read_file(dir + "/err"), interrupted_line(0));
    EXPECT_EQ(read_file(dir + "/figure"), "");
}

INSTANTIATE_TEST_SUITE_P(EndlessInputs, StopWhileReadingTest,
                         ::testing::Values(Input::dev_zero, Input::file_of_spaces, Input::pipe_of_spaces,
                                           Input::silent_pipe, Input::silent_non_blocking_pipe, Input::silent_terminal),
                         [](const auto& info) { return input_name(info.param); });

}  // namespace
}  // namespace chess::testing
