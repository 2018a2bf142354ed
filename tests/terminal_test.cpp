// The program in a real terminal, as a person meets it: run inside tmux, in a
// window of a given width, with the keys typed there. Where tmux is not
// installed, the tests say so and skip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool tmux_installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// `text` as one word of the shell.
std::string quoted(const std::string& text) {
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// What a command of the shell writes on its standard output.
std::string output_of(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    ::pclose(pipe);
    return output;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The columns a line takes: a column for each character of its UTF-8.
std::size_t columns_of_line(const std::string& line) {
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string without_newline(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string without_trailing_blanks(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// A tmux server of the test's own, with one window in which one command
// runs; its pane stays once the command has ended, to be read.
class Tmux {
public:
    Tmux() : socket_("chess-figures-test-" + std::to_string(::getpid()) + "-" + std::to_string(++servers_)) {}
    // The server goes, and its socket with it.
    ~Tmux() {
        const std::string socket = without_newline(tmux("display -p '#{socket_path}'"));
        tmux("kill-server");
        if (!socket.empty()) ::unlink(socket.c_str());
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    /// Where the program's standard input and console are: the files
    /// "answers" and "console"; the answers typed at the terminal, the
    /// console the file; the answers from the file, the console the terminal.
    enum class Ends { files, typed, console_here };

    /// Runs the program in `directory` with `arguments`, its standard input
    /// and console as `ends` says, in a window of `width` columns and 40
    /// rows. The shell around it catches SIGINT, which the program then
    /// finds as at a shell's prompt, notes how the program ended, and keeps
    /// the pane for a minute to be read: a server left by a test that could
    /// not end it goes by itself then.
    bool start(const std::string& directory, const std::string& arguments, int width, Ends ends = Ends::files) {
        directory_ = directory;
        const std::string command = "trap true INT; cd " + quoted(directory) + " && " + quoted(CHESS_PROGRAM) + " " +
                                    arguments + (ends == Ends::typed ? " > console" : " < answers") +
                                    (ends == Ends::files ? " > console" : "") + "; echo $? > status; sleep 60";
        return std::system(("tmux -L " + socket_ + " -f /dev/null new-session -d -x " + std::to_string(width) +
                            " -y 40 \\; set-option -g history-limit 10000 \\; "
                            "respawn-pane -k " +
                            quoted("sh -c " + quoted(command)) + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
    /// Every line the pane holds, its history too, each as wide as the
    /// terminal drew it: a line that wrapped is one line here.
    std::vector<std::string> lines() {
        std::vector<std::string> held = lines_of(tmux("capture-pane -p -J -S - -E - -t 0"));
        for (std::string& line : held) line = without_trailing_blanks(line);
        while (!held.empty() && held.back().empty()) held.pop_back();
        return held;
    }
    void keys(const std::string& keys) { tmux("send-keys -t 0 " + keys); }
    /// Types `text` one key at a time, as a person does.
    void type(const std::string& text) {
        for (const char c : text) {
            tmux(c == '\n' ? std::string("send-keys -t 0 Enter") : "send-keys -t 0 -l " + quoted(std::string(1, c)));
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
    void resize(int width) { tmux("resize-window -t 0 -x " + std::to_string(width) + " -y 40"); }
    /// The program's exit status as the shell has it (130 for SIGINT);
    /// empty while it runs.
    std::string end() { return without_newline(read_file(directory_ + "/status")); }
    bool ended() { return !end().empty(); }
    /// Waits until the program has ended; false if it has not in `seconds`.
    bool wait_for_end(int seconds) {
        const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
        while (!ended()) {
            if (steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return true;
    }

private:
    std::string tmux(const std::string& arguments) {
        return output_of("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
    }

    std::string socket_;
    std::string directory_;
    static inline int servers_ = 0;
};

// A line of the program's progress, with or without its name in front.
bool is_progress_line(const std::string& line) {
    static const std::regex progress(
        "^(chess-figures: )?(counted [0-9,]+ placement|[0-9,]+ results|counting by a table|[0-9,]+ of [0-9,]+ steps|"
        "counting without a walk|walking the table's states)");
    return std::regex_search(line, progress);
}

std::string shown(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "  |" + line + "|\n";
    return all;
}

// A run of the program in a terminal of `width` columns, its console a file.
struct TerminalRun {
    const char* name;
    const char* answers;
    const char* arguments;
    bool floods = false;  // a listing that writes gigabytes to its console
};

void PrintTo(const TerminalRun& run, std::ostream* out) { *out << run.name; }

const TerminalRun terminal_runs[] = {
    {"CountByTheWalk", "20 2 queen 20\n", "--count --jobs 2"},
    {"CountByATable", "22 2 king 60\n", "--count --jobs 2"},
    {"ATableWalkingItsStates", "30 2 king 100\n", "--count --jobs 2"},
    {"ListingOfGigabytes", "10 2 king 25\n", "--jobs 2", true},
    {"EstimateThatWarnsOfDays", "100 2 queen 4\n", "--count --jobs 2"},
};

const int terminal_widths[] = {40, 60, 80, 200};

class TerminalWidthTest : public ::testing::TestWithParam<std::tuple<TerminalRun, int>> {};

// However wide the window, no line the program writes there is wider: the
// progress line is drawn over itself, never wrapping, and once it is taken
// off none of it stays in the pane; the warnings and the stop's line wrap
// at blanks.
TEST_P(TerminalWidthTest, NoLineIsWiderThanTheWindowNorLeftBehind) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    const auto& [run, width] = GetParam();
    const WorkingDirectory work;
    write_file(work.path + "/answers", run.answers);
    // A listing's results go nowhere, from either output: its gigabytes
    // are only announced.
    std::filesystem::create_symlink("/dev/null", work.path + "/figure");
    if (run.floods) std::filesystem::create_symlink("/dev/null", work.path + "/console");
    Tmux terminal;
    ASSERT_TRUE(terminal.start(work.path, run.arguments, width, Tmux::Ends::files));
    bool progress_seen = false;
    const auto started = steady_clock::now();
    while (steady_clock::now() - started < std::chrono::seconds(20) &&
           !(progress_seen && steady_clock::now() - started > milliseconds(2500))) {
        for (const std::string& line : terminal.lines()) {
            ASSERT_LE(static_cast<int>(columns_of_line(line)), width) << shown(terminal.lines());
            progress_seen = progress_seen || is_progress_line(line);
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_TRUE(progress_seen) << "no progress line in 20 s:\n" << shown(terminal.lines());
    // A run that has ended on its own has taken its line off too.
    const bool sent = !terminal.ended();
    if (sent) terminal.keys("C-c");
    ASSERT_TRUE(terminal.wait_for_end(20)) << "still running after the interrupt:\n" << shown(terminal.lines());
    // A run may end on its own just before the interrupt reaches it: the
    // terminal then echoes the key on a line of its own, after the run.
    const bool interrupted = terminal.end() == "130";
    EXPECT_TRUE(interrupted || terminal.end() == "0") << terminal.end();
    EXPECT_TRUE(sent || !interrupted);
    const std::vector<std::string> lines = terminal.lines();
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(static_cast<int>(columns_of_line(line)), width) << shown(lines);
        if (!line.empty() && (interrupted || line != "^C")) joined += (joined.empty() ? "" : " ") + line;
    }
    // Wrapped at blanks, the lines join into the warnings and the stop's
    // line alone: no progress line is left between or after them.
    static const std::regex warnings_then_stop(
        "^(chess-figures: this (listing|count) [^;]*; Ctrl-C stops it cleanly ?)*"
        "(chess-figures: interrupted; (figure holds (results 1 to [0-9,]+|no results)|counted [0-9,]+ placements so "
        "far))?$");
    EXPECT_TRUE(std::regex_match(joined, warnings_then_stop)) << shown(lines);
    EXPECT_EQ(joined.find("chess-figures: interrupted;") != std::string::npos, interrupted) << shown(lines);
    EXPECT_EQ(read_file(work.path + "/console").find("chess-figures"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Runs, TerminalWidthTest,
                         ::testing::Combine(::testing::ValuesIn(terminal_runs), ::testing::ValuesIn(terminal_widths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The last line the pane shows, where the progress line is drawn.
std::string last_line(Tmux& terminal) {
    const std::vector<std::string> lines = terminal.lines();
    return lines.empty() ? "" : lines.back();
}

// Waits up to `seconds` until the last line is a progress line for which
// `wanted` holds.
template <typename Wanted>
bool wait_for_line(Tmux& terminal, int seconds, Wanted wanted) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    for (; steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(50))) {
        const std::string line = last_line(terminal);
        if (is_progress_line(line) && wanted(line)) return true;
    }
    return false;
}

// A window made narrower while a count runs gets a line that fits it, and
// one made wider again a longer line: the width is asked again.
TEST(TerminalResizeTest, ACountFollowsTheWindowsWidth) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    const WorkingDirectory work;
    write_file(work.path + "/answers", "20 2 queen 20\n");
    Tmux terminal;
    ASSERT_TRUE(terminal.start(work.path, "--count --jobs 2", 200, Tmux::Ends::files));
    EXPECT_TRUE(wait_for_line(terminal, 20, [](const std::string& line) { return line.ends_with(" left"); }))
        << shown(terminal.lines());
    terminal.resize(50);
    EXPECT_TRUE(wait_for_line(terminal, 5, [](const std::string& line) { return columns_of_line(line) < 50; }))
        << shown(terminal.lines());
    terminal.resize(120);
    EXPECT_TRUE(wait_for_line(terminal, 5, [](const std::string& line) { return columns_of_line(line) > 60; }))
        << shown(terminal.lines());
    EXPECT_LT(columns_of_line(last_line(terminal)), 120U);
    terminal.keys("C-c");
    ASSERT_TRUE(terminal.wait_for_end(20));
    EXPECT_EQ(terminal.end(), "130");
}

// A count whose walk cannot end in any lifetime, where the probes reach no
// placement to estimate it by, says so in lines that fit the window, and
// Ctrl-C still stops it.
TEST(TerminalLifetimeTest, AWalkThatCannotEndSaysSo) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    constexpr int width = 60;
    const WorkingDirectory work;
    write_file(work.path + "/answers", "100 2 king 2500\n");
    Tmux terminal;
    ASSERT_TRUE(terminal.start(work.path, "--count --jobs 2", width, Tmux::Ends::files));
    const auto joined_lines = [&terminal] {
        std::string joined;
        for (const std::string& line : terminal.lines())
            if (!is_progress_line(line) && !line.empty()) joined += (joined.empty() ? "" : " ") + line;
        return joined;
    };
    const auto deadline = steady_clock::now() + std::chrono::seconds(30);
    while (joined_lines().find("cannot end in any lifetime") == std::string::npos && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(100));
    terminal.keys("C-c");
    ASSERT_TRUE(terminal.wait_for_end(20)) << shown(terminal.lines());
    EXPECT_EQ(terminal.end(), "130");
    for (const std::string& line : terminal.lines())
        EXPECT_LE(static_cast<int>(columns_of_line(line)), width) << shown(terminal.lines());
    static const std::regex told(
        "^chess-figures: this count cannot end in any lifetime: at least [1-9]·10\\^[0-9]+ placements, more than "
        "[1-9]·10\\^[0-9]+ years at its pace; Ctrl-C stops it cleanly chess-figures: interrupted; counted [0-9,]+ "
        "placements so far$");
    EXPECT_TRUE(std::regex_match(joined_lines(), told)) << shown(terminal.lines());
    EXPECT_EQ(read_file(work.path + "/console").find("chess-figures"), std::string::npos);
}

// Answers typed key by key at the terminal give the console and the
// results file what the same answers from a pipe give.
TEST(TerminalDialogueTest, TypedKeyByKeyAsFromAPipe) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    const std::string answers = "5\n6\n2\nknight\n5\n";
    const WorkingDirectory work, piped;
    Tmux terminal;
    ASSERT_TRUE(terminal.start(work.path, "", 80, Tmux::Ends::typed));
    std::this_thread::sleep_for(milliseconds(300));
    terminal.type(answers);
    ASSERT_TRUE(terminal.wait_for_end(20)) << shown(terminal.lines());
    EXPECT_EQ(terminal.end(), "0");
    const Outcome from_pipe = run_program(piped.path, answers);
    EXPECT_TRUE(same_bytes(read_file(work.path + "/console"), from_pipe.out));
    EXPECT_TRUE(same_bytes(read_file(work.path + "/figure"), read_file(piped.path + "/figure")));
    EXPECT_EQ(from_pipe.err, "");
}

// Ctrl-C during a listing on the terminal leaves whole blocks in the results
// file, says so last, and gives the shell back (the time it took is shown:
// the blocks found ahead of the terminal are written out at its pace).
TEST(TerminalInterruptTest, CtrlCDuringAListingLeavesWholeBlocks) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    const WorkingDirectory work;
    write_file(work.path + "/answers", "10 2 king 25\n");
    Tmux terminal;
    ASSERT_TRUE(terminal.start(work.path, "", 80, Tmux::Ends::console_here));
    std::this_thread::sleep_for(milliseconds(1500));
    const auto pressed = steady_clock::now();
    terminal.keys("C-c");
    ASSERT_TRUE(terminal.wait_for_end(20)) << shown(terminal.lines());
    const auto back = std::chrono::duration_cast<milliseconds>(steady_clock::now() - pressed);
    std::cout << "the shell was back " << back.count() << " ms after Ctrl-C\n";
    EXPECT_EQ(terminal.end(), "130");
    const long saved = whole_blocks(read_file(work.path + "/figure"), 10);
    EXPECT_GT(saved, 0);
    const std::vector<std::string> lines = terminal.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), without_newline(interrupted_line(saved))) << shown(lines);
}

}  // namespace
}  // namespace chess::testing
