// The real program started on a long, output-heavy run with its standard
// descriptors set up by the test, so that it can be stopped, stalled or
// starved part way; and the checks that what it left is whole.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_program.h"

namespace chess::testing {

inline const std::string equals_line = std::string(42, '=') + "\n";
inline const std::string hyphen_line = std::string(42, '-') + "\n";
inline const std::string result_label = "Result \xE2\x84\x96 ";

/// The number of whole result blocks of side `side` that `text` holds, one
/// after another and numbered 1, 2, ...; -1 if it holds anything else.
inline long whole_blocks(const std::string& text, int side) {
    std::size_t at = 0;
    long count = 0;
    const auto take = [&](const std::string& expected) {
        if (text.compare(at, expected.size(), expected) != 0) return false;
        at += expected.size();
        return true;
    };
    while (at < text.size()) {
        if (!take(equals_line)) return -1;
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c)
                if (!take(" 0 ") && !take(" + ")) return -1;
            if (!take("\n")) return -1;
        }
        if (!take(hyphen_line) || !take(result_label + std::to_string(count + 1) + "\n") || !take(equals_line))
            return -1;
        ++count;
    }
    return count;
}

/// A temporary working directory, removed with all it holds when the test
/// ends, however it ends.
struct WorkingDirectory {
    const std::string path = make_temporary_directory();
    WorkingDirectory() = default;
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory() { std::filesystem::remove_all(path); }
};

/// A run to its end in a working directory of its own: what it wrote, and
/// the results file it left there.
struct Finished {
    Outcome outcome;
    std::string figure;
};
inline Finished run_in_new_directory(const std::string& answers, const RunOptions& options = {}) {
    const WorkingDirectory work;
    Finished run{run_program(work.path, answers, options), ""};
    run.figure = read_file(work.path + "/figure");
    return run;
}

/// Knights on a board of side 6: the answers and the number of results.
struct KnightsRun {
    const char* answers;
    long results;
};
/// 180 MB of results: long enough to be stopped part way.
inline constexpr KnightsRun long_knights{"6 2 knight 8\n", 688946};
/// 7 MB of results: short enough to run to its end in every test.
inline constexpr KnightsRun short_knights{"6 2 knight 4\n", 26133};

/// What the console shows before the results, for either run.
inline const std::string knights_prompts =
    "You can input only even values.\nInput the size of the board: " + hyphen_line +
    "You can choose these actions: \n1. Maximum number of figures on the board;\n2. Placing of figures.\n" +
    hyphen_line + "Input type of figure: \nking, queen, rook, bishop, knight\n" + hyphen_line +
    "Max: 18\nInput the amount of figures\nThe amount must not exceed the max\nAll results will save in file\n";

/// The whole result blocks of side 6 on a console that shows the knights
/// prompts first; -1 when it holds anything else.
inline long knights_console_blocks(const std::string& console) {
    if (console.compare(0, knights_prompts.size(), knights_prompts) != 0) return -1;
    return whole_blocks(console.substr(knights_prompts.size()), 6);
}

/// How the program is started: its standard descriptors (-1 for standard
/// error: a file `err` in the directory) and what it inherits besides.
struct Start {
    int input = -1;
    int output = -1;
    std::function<void()> in_child;      // run in the child just before exec
    std::vector<std::string> arguments;  // the command line after the program's name
};

/// Starts the program in `dir`; a child never dumps core there.
inline pid_t start_program(const std::string& dir, const Start& start) {
    std::vector<char*> argv{const_cast<char*>(CHESS_PROGRAM)};
    for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT, 0600);
        if (::chdir(dir.c_str()) != 0 || err < 0) ::_exit(126);
        ::dup2(start.input, STDIN_FILENO);
        ::dup2(start.output, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        if (start.in_child) start.in_child();
        ::execv(CHESS_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

/// Standard input with `answers` on it, from a file in `dir`.
inline int answers_in(const std::string& dir, const std::string& answers) {
    write_file(dir + "/in", answers);
    return ::open((dir + "/in").c_str(), O_RDONLY | O_CLOEXEC);
}

/// The short knights run started in `dir` with its console on a pipe: the
/// child (-1 when it could not start) and the read end of the pipe.
/// `in_child` runs in the child just before exec.
struct PipedRun {
    pid_t pid;
    int console;
};
inline PipedRun start_short_knights_piped(const std::string& dir, std::function<void()> in_child = {}) {
    int console[2];
    if (::pipe2(console, O_CLOEXEC) != 0) return {-1, -1};
    Start start;
    start.input = answers_in(dir, short_knights.answers);
    start.output = console[1];
    start.in_child = std::move(in_child);
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(console[1]);
    return {pid, console[0]};
}

/// Waits for the program to end, at most `seconds` (a guard against a hang,
/// not a measure of speed); kills it after that. False if it had to.
inline bool wait_for_end(pid_t pid, int& status, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

/// Starts the program in `dir`, gives up the test's own ends of its standard
/// input and output, and waits for it to end as wait_for_end() does.
inline bool run_to_end(const std::string& dir, const Start& start, int& status) {
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    return wait_for_end(pid, status);
}

/// Waits until `pid` runs the program and sleeps in the kernel: blocked on
/// a full pipe, on a FIFO with no reader, or on input still to come. False
/// if it does not within a few seconds.
inline bool wait_until_blocked(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(stat);
        std::string line;
        std::getline(in, line);
        // "pid (name) state ...": the name is the program's once it has started.
        const std::size_t name_end = line.rfind(") ");
        if (line.find("(chess-figures) ") != std::string::npos && name_end + 2 < line.size() &&
            line[name_end + 2] == 'S')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

/// Waits (up to 20 s) until the pipe whose reading end is `fd` holds more
/// than `bytes`: what the program has written there by then.
inline bool wait_until_holds(int fd, std::size_t bytes) {
    for (int i = 0; i < 4000; ++i) {
        int held = 0;
        if (::ioctl(fd, FIONREAD, &held) != 0) return false;
        if (static_cast<std::size_t>(held) > bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

/// Reads `fd` to its end, `chunk` bytes at a time with `pause` after each,
/// and calls `midway` once after `before` bytes.
inline std::string read_to_end(int fd, std::size_t chunk = 1 << 16,
                               std::chrono::microseconds pause = std::chrono::microseconds(0), std::size_t before = 0,
                               const std::function<void()>& midway = {}) {
    std::string got;
    std::string buffer(chunk, '\0');
    bool called = false;
    for (;;) {
        if (!called && got.size() >= before && midway) {
            midway();
            called = true;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, 0, static_cast<std::size_t>(n));
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return got;
}

/// `number` with a comma between groups of three digits.
inline std::string with_commas(long number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

/// The line an interrupted run leaves on standard error.
inline std::string interrupted_line(long saved) {
    return "chess-figures: interrupted; figure holds " +
           (saved > 0 ? "results 1 to " + with_commas(saved) : std::string("no results")) + "\n";
}

}  // namespace chess::testing
