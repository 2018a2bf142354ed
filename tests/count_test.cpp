// --count: the number of placements that the same answers would list, after
// the same dialogue, with the results file left alone; refused beside any
// other argument; stopped part way. Then the progress line that a long
// search keeps on standard error when that is a terminal and standard
// output is not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

const std::string earlier_results = "results of an earlier run\n";

std::string answers(int size, const std::string& figure, long long amount) {
    return std::to_string(size) + " 2 " + figure + " " + std::to_string(amount) + "\n";
}

// What the console shows for action 2 on a board of `size` with `figure`
// before any result: a listing of more figures than there are cells.
std::string listing_prompts_of(int size, const std::string& figure) {
    const WorkingDirectory work;
    return run_program(work.path, answers(size, figure, size * size + 1)).out;
}

// A listing's console without the promise of the results file, which a
// count leaves alone.
std::string without_promise(std::string console) {
    const std::string promise = "All results will save in file\n";
    for (std::size_t at = 0; (at = console.find(promise, at)) != std::string::npos;) console.erase(at, promise.size());
    return console;
}

// The same before a count's line.
std::string prompts_of(int size, const std::string& figure) {
    return without_promise(listing_prompts_of(size, figure));
}

RunOptions counting() {
    RunOptions options;
    options.arguments = {"--count"};
    return options;
}

struct CountCase {
    const char* figure;
    int size;
    long long amount;
    long long placements;  // as the searches' count table has it
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.amount << " " << c.figure << " on " << c.size << "x" << c.size;
}

constexpr CountCase count_cases[] = {
    {"queen", 8, 8, 92},
    {"queen", 6, 4, 982},
    // As many queens as the side: counted by the board's symmetries.
    {"queen", 4, 4, 2},
    {"queen", 10, 10, 724},
    {"queen", 12, 12, 14200},
    // Two and three queens, from the board's lines.
    {"queen", 6, 2, 340},
    {"queen", 8, 3, 10320},
    {"queen", 1000, 2, 498334833000},
    {"queen", 1000, 3, 165006570844330000},
    {"rook", 6, 4, 5400},
    {"rook", 10, 10, 3628800},
    {"bishop", 6, 5, 39680},
    {"bishop", 10, 17, 246784},
    {"king", 6, 3, 3920},
    {"king", 8, 16, 281571},
    {"knight", 4, 5, 340},
    {"knight", 6, 8, 688946},
    {"knight", 8, 28, 93840},
    // No figures: the empty board, which kings and knights report and the
    // searches by lines do not.
    {"king", 6, 0, 1},
    {"knight", 4, 0, 1},
    {"king", 0, 0, 1},
    {"queen", 4, 0, 0},
    {"bishop", 2, 0, 0},
    // More figures than can stand, and fewer than none.
    {"queen", 8, 9, 0},
    {"rook", 4, 5, 0},
    {"bishop", 4, 7, 0},
    {"king", 4, 5, 0},
    {"knight", 4, 9, 0},
    {"knight", 6, 19, 0},
    {"king", 2, -1, 0},
};

class CountTableTest : public ::testing::TestWithParam<CountCase> {};

// The count follows the dialogue's own console, and an earlier run's results
// file keeps its bytes. Where the listing is small, it lists as many blocks.
TEST_P(CountTableTest, AnswersTheNumberOfPlacementsAndLeavesTheResultsFileAlone) {
    const CountCase& c = GetParam();
    const WorkingDirectory work;
    write_file(work.path + "/figure", earlier_results);
    const Outcome run = run_program(work.path, answers(c.size, c.figure, c.amount), counting());
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(
        same_bytes(run.out, prompts_of(c.size, c.figure) + "Placements: " + std::to_string(c.placements) + "\n"));
    EXPECT_EQ(read_file(work.path + "/figure"), earlier_results);
    if (c.placements > 50'000) return;
    const WorkingDirectory listed;
    RunOptions quiet;
    quiet.stdout_path = "/dev/null";
    EXPECT_EQ(run_program(listed.path, answers(c.size, c.figure, c.amount), quiet).status, 0);
    EXPECT_EQ(whole_blocks(read_file(listed.path + "/figure"), c.size), c.placements);
}

INSTANTIATE_TEST_SUITE_P(Table, CountTableTest, ::testing::ValuesIn(count_cases), [](const auto& info) {
    const CountCase& c = info.param;
    return std::string(c.figure) + "_" + std::to_string(c.size) + "_" +
           (c.amount < 0 ? "minus" + std::to_string(-c.amount) : std::to_string(c.amount));
});

// A count makes no results file where there was none.
TEST(CountTest, MakesNoResultsFile) {
    const WorkingDirectory work;
    const Outcome run = run_program(work.path, answers(4, "queen", 4), counting());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.ends_with("Placements: 2\n")) << run.out;
    EXPECT_FALSE(std::filesystem::exists(work.path + "/figure"));
}

class CountDialogueTest : public ::testing::TestWithParam<const char*> {};

// Where action 2 finds nothing to count (action 1, an unknown action or
// figure word, answers that end early), the run is the same as without
// --count but for the results file, which is left alone, and its promise.
TEST_P(CountDialogueTest, AnswersAsWithoutCount) {
    const WorkingDirectory listed, counted;
    write_file(counted.path + "/figure", earlier_results);
    const Outcome listing = run_program(listed.path, GetParam());
    const Outcome count = run_program(counted.path, GetParam(), counting());
    EXPECT_EQ(count.status, listing.status);
    EXPECT_EQ(count.out, without_promise(listing.out));
    EXPECT_EQ(count.err, listing.err);
    EXPECT_EQ(read_file(counted.path + "/figure"), earlier_results);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, CountDialogueTest,
                         ::testing::Values("8 1 queen\n", "8 3\n", "8 2 Queen 8\n", "8 2 queen\n", "8 2 queen x\n",
                                           "7\n"),
                         [](const auto& info) { return answers_name(info.param); });

// Stops the program with SIGINT: it ends within `seconds`, by the signal.
void interrupt(pid_t pid, int seconds = 60) {
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status, seconds)) << "still running " << seconds << " s after the stop";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// The line a stopped count leaves on standard error, whatever the count:
// its digits in groups of three, a comma between.
bool is_stopped_count_line(const std::string& line) {
    const std::string head = "chess-figures: interrupted; counted ", tail = " placements so far\n";
    if (!line.starts_with(head) || !line.ends_with(tail) || line.size() == head.size() + tail.size()) return false;
    const std::string count = line.substr(head.size(), line.size() - head.size() - tail.size());
    for (std::size_t at = 0; at < count.size(); ++at) {
        const bool comma_place = (count.size() - at) % 4 == 0;
        if (comma_place ? count[at] != ',' : count[at] < '0' || count[at] > '9') return false;
    }
    return count.front() != ',';
}

// 20 queens on 20 x 20 stand in some 39 billion ways, which only the walk
// counts: a count of them is still going when it is stopped.
constexpr int long_count_size = 20;
const char* const long_count_figure = "queen";
constexpr int long_count_amount = 20;

// Waits until the file at `path` holds at least `bytes`; false if it does
// not within a few seconds.
bool grows_to(const std::string& path, std::uintmax_t bytes) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) >= bytes && !error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A count stopped while it counts tells how far it got, on standard error,
// in place of its line on standard output, and ends as the signal would.
TEST(CountStopTest, WhileCountingTellsHowFarItGot) {
    const WorkingDirectory work;
    write_file(work.path + "/figure", earlier_results);
    const std::string prompts = prompts_of(long_count_size, long_count_figure);
    Start start;
    start.input = answers_in(work.path, answers(long_count_size, long_count_figure, long_count_amount));
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    // The last prompt goes out before the amount is read: the count runs.
    EXPECT_TRUE(grows_to(work.path + "/console", prompts.size()));
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    EXPECT_EQ(read_file(work.path + "/console"), prompts);
    const std::string err = read_file(work.path + "/err");
    EXPECT_TRUE(is_stopped_count_line(err)) << err;
    EXPECT_EQ(read_file(work.path + "/figure"), earlier_results);
}

// Stopped before the count began, it has counted none.
TEST(CountStopTest, BeforeCountingHasCountedNone) {
    const WorkingDirectory work;
    write_file(work.path + "/figure", earlier_results);
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    Start start;
    start.input = input[0];
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    start.in_child = [] { std::signal(SIGTERM, SIG_DFL); };
    const pid_t pid = start_program(work.path, start);
    ::close(input[0]);
    ::close(start.output);
    const std::string partial = "8 2 queen ";
    EXPECT_EQ(::write(input[1], partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
    EXPECT_TRUE(wait_until_blocked(pid)) << "never waited for the amount";
    ::kill(pid, SIGTERM);
    int status = 0;
    const bool ended = wait_for_end(pid, status);
    ::close(input[1]);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_file(work.path + "/err"), "chess-figures: interrupted; counted 0 placements so far\n");
    EXPECT_EQ(read_file(work.path + "/figure"), earlier_results);
}

// Counts that take seconds, each stopped once it is well under way: the
// queens' walk on one thread and on every one, the kings' table. Each ends
// within its next few steps, with no answer on the console.
struct MidCountCase {
    const char* name;
    int size;
    const char* figure;
    int amount;
    std::vector<std::string> arguments;
};
void PrintTo(const MidCountCase& c, std::ostream* out) { *out << c.name; }

class CountStoppedMidwayTest : public ::testing::TestWithParam<MidCountCase> {};

// How soon a count ends after its stop. ThreadSanitizer takes seconds
// over each large table that a count sets up, before the count's first
// step can look for the stop.
#if defined(__SANITIZE_THREAD__)
constexpr int stop_seconds = 20;
#else
constexpr int stop_seconds = 5;
#endif

TEST_P(CountStoppedMidwayTest, EndsAtItsNextStep) {
    const MidCountCase& count = GetParam();
    const WorkingDirectory work;
    const std::string prompts = prompts_of(count.size, count.figure);
    Start start;
    start.input = answers_in(work.path, answers(count.size, count.figure, count.amount));
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = count.arguments;
    start.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    EXPECT_TRUE(grows_to(work.path + "/console", prompts.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(interrupt(pid, stop_seconds));
    EXPECT_EQ(read_file(work.path + "/console"), prompts);
    const std::string err = read_file(work.path + "/err");
    EXPECT_TRUE(is_stopped_count_line(err)) << err;
}

const MidCountCase mid_counts[] = {
    {"QueensOnOneThread", long_count_size, long_count_figure, long_count_amount, {"--count", "--jobs", "1"}},
    {"QueensOnEveryThread", long_count_size, long_count_figure, long_count_amount, {"--count"}},
    {"KingsByTheirTable", 22, "king", 60, {"--count"}},
    {"KingsAtTheMostByTheirSquares", 40, "king", 400, {"--count"}},
};

INSTANTIATE_TEST_SUITE_P(Counts, CountStoppedMidwayTest, ::testing::ValuesIn(mid_counts),
                         [](const auto& info) { return std::string(info.param.name); });

// A pseudo-terminal for the program's standard error, and what it showed.
class Terminal {
public:
    Terminal() {
        if (::openpty(&reader_, &writer_, nullptr, nullptr, nullptr) != 0) return;
        ::fcntl(reader_, F_SETFD, FD_CLOEXEC);
        ::fcntl(writer_, F_SETFD, FD_CLOEXEC);
    }
    ~Terminal() {
        if (reader_ >= 0) ::close(reader_);
        if (writer_ >= 0) ::close(writer_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool opened() const { return reader_ >= 0; }

    /// Run in the child just before exec: the terminal as its standard error.
    std::function<void()> as_standard_error() const {
        return [fd = writer_] { ::dup2(fd, STDERR_FILENO); };
    }
    /// Once the child has started: it alone holds the terminal from then on.
    void started() {
        ::close(writer_);
        writer_ = -1;
    }

    /// Starts the program in `dir` as `start` says, its standard error this
    /// terminal (and its console too, `as_console`), an interrupt ending it
    /// as it would a program run from a shell; the descriptors given to it
    /// closed here.
    pid_t start(const std::string& dir, Start start, bool as_console = false) {
        start.in_child = [fd = writer_, as_console] {
            ::dup2(fd, STDERR_FILENO);
            if (as_console) ::dup2(fd, STDOUT_FILENO);
            std::signal(SIGINT, SIG_DFL);
        };
        const pid_t pid = start_program(dir, start);
        if (start.input >= 0) ::close(start.input);
        if (start.output >= 0) ::close(start.output);
        started();
        return pid;
    }

    /// Reads until the terminal has shown `text`, or has ended; false if it
    /// has not shown it within `seconds`.
    bool read_until(const std::string& text, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (text.empty() || shown_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{reader_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(reader_, chunk, sizeof chunk);
            if (n <= 0) return text.empty();  // every writer has gone
            shown_.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    /// All it showed, once the program has ended.
    const std::string& shown_to_end() {
        read_until("", 10);
        return shown_;
    }

private:
    int reader_ = -1;
    int writer_ = -1;
    std::string shown_;
};

// What a terminal showed of the progress line: each line drawn over the
// last one from a carriage return, the blanks that cleared the last one,
// and what came after them.
struct Screen {
    std::vector<std::string> warnings;  // the lines that warn, wherever they came
    bool warned_first = true;           // every one of them before the first line
    std::vector<std::string> lines;     // without the blanks that pad them
    bool cleared = false;               // the last line was covered with blanks
    std::string after;                  // what followed, "\r\n" read as "\n"
};

// A warning is a line of its own, before the progress line or after it is
// taken off; the line is then drawn again.
Screen read_screen(const std::string& shown) {
    constexpr std::string_view warning = "chess-figures: this ";
    Screen screen;
    std::size_t at = 0;
    std::size_t last_length = 0;
    while (at < shown.size()) {
        if (shown.compare(at, warning.size(), warning) == 0) {
            const std::size_t end = shown.find('\n', at);
            if (end == std::string::npos) break;
            screen.warnings.push_back(shown.substr(at, end - at - (shown[end - 1] == '\r' ? 1 : 0)));
            screen.warned_first = screen.warned_first && screen.lines.empty();
            at = end + 1;
            screen.cleared = false;
            continue;
        }
        if (shown[at] != '\r') break;
        const std::size_t end = shown.find('\r', at + 1);
        const std::string line = shown.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (end == std::string::npos || (!line.empty() && line.find_first_not_of(' ') == std::string::npos)) {
            screen.cleared = end != std::string::npos && line.size() >= last_length;
            at = end == std::string::npos ? at : end + 1;
            if (shown.compare(at, warning.size(), warning) == 0) continue;
            break;
        }
        last_length = line.size();
        screen.lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        at = end;
    }
    screen.after = shown.substr(at);
    for (std::size_t crlf = 0; (crlf = screen.after.find("\r\n", crlf)) != std::string::npos;)
        screen.after.erase(crlf, 1);
    return screen;
}

// Under a sanitizer the probes run many times slower: the outlook may come
// after the first line, or tell nothing within its time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The screen shows one line or more, each of the form given by its start
// and end, and then clears the last one.
void expect_progress(const Screen& screen, const std::string& head, const std::string& tail) {
    EXPECT_FALSE(screen.lines.empty());
    for (const std::string& line : screen.lines)
        EXPECT_TRUE(line.starts_with(head) && line.find(tail) != std::string::npos) << line;
    EXPECT_TRUE(screen.cleared);
}

// The same, where each line from the first that shows the outlook (`tail`)
// on shows it too: on a loaded machine the outlook may come after the first
// line. Returns whether it came with the first, and so did any warning.
bool expect_outlook(const Screen& screen, const std::string& head, const std::string& tail) {
    expect_progress(screen, head, "");
    const auto shows = [&](const std::string& line) { return line.find(tail) != std::string::npos; };
    const auto first = std::find_if(screen.lines.begin(), screen.lines.end(), shows);
    EXPECT_NE(first, screen.lines.end()) << "no outlook shown";
    for (auto line = first; line != screen.lines.end(); ++line) EXPECT_TRUE(shows(*line)) << *line;
    return first == screen.lines.begin();
}

// The short knights run, its console to a file and its results file a
// FIFO that this test reads. With standard error on a terminal, the test
// pauses two seconds after the first megabyte, so that the search runs
// longer than a second, and than the half second more that the line's
// first showing may wait for its outlook, on a loaded machine too. Returns
// the console and the results file.
struct Listed {
    std::string console, figure;
    int status = -1;
};
Listed list_knights_paced(const std::string& dir, Terminal* terminal) {
    Listed listed;
    if (::mkfifo((dir + "/figure").c_str(), 0600) != 0) return listed;
    Start start;
    start.input = answers_in(dir, short_knights.answers);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (terminal != nullptr) start.in_child = terminal->as_standard_error();
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    if (terminal != nullptr) terminal->started();
    const int figure = ::open((dir + "/figure").c_str(), O_RDONLY | O_CLOEXEC);
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2000)); };
    listed.figure = read_to_end(figure, 1 << 16, std::chrono::microseconds(0), 1'000'000,
                                terminal != nullptr ? std::function<void()>(pause) : std::function<void()>());
    ::close(figure);
    if (!wait_for_end(pid, listed.status)) ADD_FAILURE() << "the run did not end";
    listed.console = read_file(dir + "/console");
    return listed;
}

// A listing that runs past a second shows its progress on the terminal and
// clears it at the end; standard output and the results file are the same,
// byte for byte, as with standard error a file.
TEST(ProgressLineTest, ShowsOnATerminalForALongListingAndLeavesTheOutputsAsTheyAre) {
    const WorkingDirectory plain_dir, shown_dir;
    const Listed plain = list_knights_paced(plain_dir.path, nullptr);
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    const Listed shown = list_knights_paced(shown_dir.path, &terminal);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(read_file(plain_dir.path + "/err"), "");
    const Screen screen = read_screen(terminal.shown_to_end());
    expect_progress(screen, "chess-figures: ", "/s");
    for (const std::string& line : screen.lines) EXPECT_NE(line.find(" results, "), std::string::npos) << line;
    EXPECT_EQ(screen.after, "");
    EXPECT_EQ(whole_blocks(plain.figure, 6), short_knights.results);
    EXPECT_TRUE(same_bytes(shown.figure, plain.figure));
    EXPECT_TRUE(same_bytes(shown.console, plain.console));
}

// A listing over in less than a second shows nothing.
TEST(ProgressLineTest, ShowsNothingForAShortListing) {
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start;
    start.input = answers_in(work.path, answers(8, "queen", 8));
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.in_child = terminal.as_standard_error();
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    terminal.started();
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(terminal.shown_to_end(), "");
    EXPECT_EQ(whole_blocks(read_file(work.path + "/figure"), 8), 92);
}

// A long count shows the placements counted so far; a stop clears the line
// before it tells how far the count got.
TEST(ProgressLineTest, ShowsHowFarACountGotUntilItIsStopped) {
    const WorkingDirectory work;
    write_file(work.path + "/figure", earlier_results);
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start;
    start.input = answers_in(work.path, answers(long_count_size, long_count_figure, long_count_amount));
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    const pid_t pid = terminal.start(work.path, start);
    EXPECT_TRUE(terminal.read_until(" placements, ")) << "no progress shown";
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const Screen screen = read_screen(terminal.shown_to_end());
    expect_progress(screen, "chess-figures: counted ", " per second");
    EXPECT_TRUE(is_stopped_count_line(screen.after)) << screen.after;
    EXPECT_EQ(read_file(work.path + "/console"), prompts_of(long_count_size, long_count_figure));
    EXPECT_EQ(read_file(work.path + "/figure"), earlier_results);
}

// A start with `answers` on standard input and the console to a file
// "console" in `dir`.
Start console_to_file(const std::string& dir, const std::string& answers_given) {
    Start start;
    start.input = answers_in(dir, answers_given);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return start;
}

// A search that finds nothing for seconds still shows, within about a
// second and a half, how long it has run and what it comes to in all, after
// warnings that it writes gigabytes and takes far more than an hour; the
// line never reaches the console or the results file.
TEST(ProgressLineTest, ShowsWhileTheSearchFindsNothing) {
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start = console_to_file(work.path, answers(40, "queen", 40));
    start.arguments = {"--jobs", "1"};  // on one thread the first block is seconds away
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = terminal.start(work.path, start);
    EXPECT_TRUE(terminal.read_until(" results, ", 5)) << "no progress shown";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    if (!sanitized) {
        EXPECT_TRUE(terminal.read_until(" results in all, ", 5));
    }
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const Screen screen = read_screen(terminal.shown_to_end());
    EXPECT_EQ(read_file(work.path + "/console"), listing_prompts_of(40, "queen"));
    EXPECT_EQ(read_file(work.path + "/figure"), "");
    if (sanitized) {
        expect_progress(screen, "chess-figures: 0 results, ", "/s");
        return;
    }
    const bool outlook_first =
        expect_outlook(screen, "chess-figures: 0 results, ", " results in all, under 0.01 %, about ");
    EXPECT_TRUE(screen.warned_first || !outlook_first);
    ASSERT_EQ(screen.warnings.size(), 2U);
    EXPECT_TRUE(screen.warnings[0].starts_with("chess-figures: this listing writes about ")) << screen.warnings[0];
    EXPECT_TRUE(screen.warnings[1].starts_with("chess-figures: this listing takes about ")) << screen.warnings[1];
    EXPECT_TRUE(screen.warnings[1].ends_with(" years at its pace so far; Ctrl-C stops it cleanly"))
        << screen.warnings[1];
}

// Counts that walk for long, estimated: the line shows the share done of
// about how many in all, and a count of days says so first, once; without a
// terminal nothing of it shows. Nothing reaches the console.
struct LongCount {
    const char* name;
    int side;
    const char* figure;
    int amount;
    bool warned;
};

void PrintTo(const LongCount& c, std::ostream* out) { *out << c.side << " " << c.figure << " " << c.amount; }

class EstimatedCountTest : public ::testing::TestWithParam<LongCount> {};

TEST_P(EstimatedCountTest, ShowsTheShareDoneAndWarnsOfDays) {
    const LongCount& c = GetParam();
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start = console_to_file(work.path, answers(c.side, c.figure, c.amount));
    start.arguments = {"--count"};
    const pid_t pid = terminal.start(work.path, start);
    EXPECT_TRUE(terminal.read_until(" placements in all, ", 20)) << "no total shown";
    EXPECT_TRUE(terminal.read_until(" %", 5));
    if (c.warned) {
        EXPECT_TRUE(terminal.read_until("Ctrl-C stops it cleanly", 5)) << "no warning";
    }
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const Screen screen = read_screen(terminal.shown_to_end());
    const bool outlook_first = expect_outlook(screen, "chess-figures: counted ", " placements in all, ");
    if (c.warned) {
        EXPECT_TRUE(screen.warned_first || !outlook_first || sanitized);
        ASSERT_EQ(screen.warnings.size(), 1U);
        EXPECT_TRUE(screen.warnings[0].starts_with("chess-figures: this count takes about ")) << screen.warnings[0];
        EXPECT_TRUE(screen.warnings[0].ends_with(" at its pace so far; Ctrl-C stops it cleanly")) << screen.warnings[0];
    }
    EXPECT_TRUE(is_stopped_count_line(screen.after)) << screen.after;
    EXPECT_EQ(read_file(work.path + "/console"), prompts_of(c.side, c.figure));

    const WorkingDirectory plain;
    Start unseen = console_to_file(plain.path, answers(c.side, c.figure, c.amount));
    unseen.arguments = {"--count"};
    unseen.in_child = [] { std::signal(SIGINT, SIG_DFL); };
    const pid_t quiet = start_program(plain.path, unseen);
    ::close(unseen.input);
    ::close(unseen.output);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(interrupt(quiet));
    EXPECT_TRUE(is_stopped_count_line(read_file(plain.path + "/err"))) << read_file(plain.path + "/err");
}

// 100 queens 4 take some two days; 20 queens 20 are found in all by
// minutes or an hour, on the edge of a warning.
const LongCount long_counts[] = {
    {"HundredQueensFour", 100, "queen", 4, true},
    {"TwentyQueens", 20, "queen", 20, false},
};

INSTANTIATE_TEST_SUITE_P(Counts, EstimatedCountTest, ::testing::ValuesIn(long_counts),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing of gigabytes says so, exactly, with the space free where the
// results file is, before its first line; the outputs are as they would be.
TEST(ProgressLineTest, WarnsOfAListingOfGigabytes) {
    const WorkingDirectory work;
    ASSERT_EQ(::mkfifo((work.path + "/figure").c_str(), 0600), 0);
    const int reader = ::open((work.path + "/figure").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never reads
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start;
    start.input = answers_in(work.path, answers(10, "king", 25));
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = terminal.start(work.path, start);
    EXPECT_TRUE(terminal.read_until(" results, ", 20)) << "no progress shown";
    EXPECT_TRUE(terminal.read_until("Ctrl-C stops it cleanly", 20)) << "no warning";
    ::kill(pid, SIGINT);
    int status = 0;
    const bool ended = wait_for_end(pid, status, 20);
    ::close(reader);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    const Screen screen = read_screen(terminal.shown_to_end());
    const bool outlook_first = expect_outlook(screen, "chess-figures: ", " %");
    EXPECT_TRUE(screen.warned_first || !outlook_first || sanitized);
    ASSERT_EQ(screen.warnings.size(), 1U);
    EXPECT_TRUE(screen.warnings[0].starts_with(
        "chess-figures: this listing writes 32,572,756 results, 14 GB, to figure, which has "))
        << screen.warnings[0];
    EXPECT_TRUE(screen.warnings[0].ends_with(" free; Ctrl-C stops it cleanly")) << screen.warnings[0];
    const std::string console = read_file(work.path + "/console");
    EXPECT_EQ(console.find("chess-figures"), std::string::npos);
    EXPECT_TRUE(console.starts_with(listing_prompts_of(10, "king")));
}

// A listing whose console is the terminal shows the line there too while no
// block comes for a second, the console's prompts kept above it, and takes
// it off before anything else shows there.
TEST(ProgressLineTest, ShowsOnTheConsolesTerminalWhileNoBlockComes) {
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start;
    start.input = answers_in(work.path, answers(40, "queen", 40));
    start.output = -1;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = terminal.start(work.path, start, true);
    EXPECT_TRUE(terminal.read_until(" results, ", 5)) << "no progress shown";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const std::string shown = terminal.shown_to_end();
    const std::size_t line = shown.find("\rchess-figures: ");
    ASSERT_NE(line, std::string::npos);
    const Screen screen = read_screen(shown.substr(line));
    expect_progress(screen, "chess-figures: ", "/s");
    EXPECT_EQ(read_file(work.path + "/figure"), "");
}

// A count shows its line even where its console is the same terminal,
// and clears it before anything else shows there.
TEST(ProgressLineTest, ShowsForACountWhoseConsoleIsTheTerminal) {
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start;
    start.input = answers_in(work.path, answers(long_count_size, long_count_figure, long_count_amount));
    start.output = -1;
    start.arguments = {"--count"};
    const pid_t pid = terminal.start(work.path, start, true);
    EXPECT_TRUE(terminal.read_until(" placements, ", 10)) << "no progress shown";
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const std::string shown = terminal.shown_to_end();
    const std::size_t line = shown.find("\rchess-figures: counted ");
    ASSERT_NE(line, std::string::npos);
    const Screen screen = read_screen(shown.substr(line));
    expect_progress(screen, "chess-figures: counted ", " per second");
    EXPECT_TRUE(is_stopped_count_line(screen.after)) << screen.after;
    EXPECT_EQ(read_file(work.path + "/figure"), "");
}

// Counts whose tables are held to the address space a limit leaves them
// (ulimit -v): 20 kings 50 takes 20 MiB for each of its four primes.
constexpr const char* limited_count = "20 2 king 50\n";
const std::string limited_placements = "Placements: 2868716950527415971355944256213480311253673568323396\n";

// A start of the limited count under `kibibytes` of address space.
Start limited_start(const std::string& dir, rlim_t kibibytes, const std::function<void()>& also_in_child) {
    Start start;
    start.input = answers_in(dir, limited_count);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.arguments = {"--count"};
    start.in_child = [kibibytes, also_in_child] {
        const rlimit address_space{kibibytes * 1024, kibibytes * 1024};
        ::setrlimit(RLIMIT_AS, &address_space);
        std::signal(SIGINT, SIG_DFL);
        if (also_in_child) also_in_child();
    };
    return start;
}

// Where a few tables fit, or one at a time, the count is the same; where
// not even one does, it walks as it would without the table (never ending
// as out of memory), and says so first where standard error is a terminal.
class TableMemoryTest : public ::testing::TestWithParam<rlim_t> {};

TEST_P(TableMemoryTest, CountsAsManyPrimesAtOnceAsFit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#else
    const WorkingDirectory work;
    int status = 0;
    ASSERT_TRUE(run_to_end(work.path, limited_start(work.path, GetParam(), nullptr), status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(work.path + "/err"), "");
    EXPECT_TRUE(read_file(work.path + "/console").ends_with(limited_placements));
#endif
}

// One table with room to spare, two, and all four side by side.
INSTANTIATE_TEST_SUITE_P(Limits, TableMemoryTest, ::testing::Values(70'000, 200'000, 600'000),
                         [](const auto& info) { return "Kibibytes" + std::to_string(info.param); });

// The most kings that fit have a table of their squares far smaller than
// that of their cells: where neither fits, the need told is the squares',
// 2^20 counts of 35 words for 40 kings a side, 280 MiB.
TEST(NoTableFitsTest, TheMostKingsTellTheirSquaresNeed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#else
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start = limited_start(work.path, rlim_t{310} * 1024, terminal.as_standard_error());
    ::close(start.input);
    start.input = answers_in(work.path, "40 2 king 400\n");
    const pid_t pid = start_program(work.path, start);
    ::close(start.input);
    ::close(start.output);
    terminal.started();
    EXPECT_TRUE(terminal.read_until(" MiB is free for it: counting by the walk")) << "not told";
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    EXPECT_NE(terminal.shown_to_end().find("chess-figures: the count's table would need about 280 MiB, and "),
              std::string::npos)
        << terminal.shown_to_end();
#endif
}

TEST(NoTableFitsTest, WalksAndSaysSoOnATerminal) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#else
    for (const bool on_terminal : {false, true}) {
        const WorkingDirectory work;
        Terminal terminal;
        ASSERT_TRUE(terminal.opened());
        const Start start =
            limited_start(work.path, 40'000, on_terminal ? terminal.as_standard_error() : std::function<void()>());
        const pid_t pid = start_program(work.path, start);
        ::close(start.input);
        ::close(start.output);
        terminal.started();
        // How much it would need, and how much is free, depend on what the
        // program takes beside the table.
        const std::string head = "chess-figures: the count's table would need ";
        const std::string tail = " MiB is free for it: counting by the walk";
        if (on_terminal) {
            EXPECT_TRUE(terminal.read_until(tail)) << "not told";
            EXPECT_TRUE(terminal.read_until(" placements, ")) << "no walk shown";
        } else {
            EXPECT_TRUE(grows_to(work.path + "/console", prompts_of(20, "king").size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        ASSERT_NO_FATAL_FAILURE(interrupt(pid));
        if (on_terminal) {
            const std::string shown = terminal.shown_to_end();
            const std::size_t told = shown.find(head);
            ASSERT_NE(told, std::string::npos) << shown;
            EXPECT_NE(shown.find(tail + "\r\n", told), std::string::npos) << shown;
        } else {
            EXPECT_TRUE(is_stopped_count_line(read_file(work.path + "/err")));
        }
    }
#endif
}

// A table that walks its states for many seconds before its first step says
// so on the line from the first second on.
TEST(ProgressLineTest, SaysWhatATableDoesBeforeItsFirstStep) {
    const WorkingDirectory work;
    Terminal terminal;
    ASSERT_TRUE(terminal.opened());
    Start start = console_to_file(work.path, answers(30, "king", 100));
    start.arguments = {"--count"};
    const pid_t pid = terminal.start(work.path, start);
    EXPECT_TRUE(terminal.read_until("\rchess-figures: walking the table's states, ", 20)) << "no line";
    ASSERT_NO_FATAL_FAILURE(interrupt(pid));
    const Screen screen = read_screen(terminal.shown_to_end());
    EXPECT_TRUE(is_stopped_count_line(screen.after)) << screen.after;
    EXPECT_EQ(read_file(work.path + "/console"), prompts_of(30, "king"));
}

// A listing or a count that ends with no placement says so at a terminal,
// in one line, with the reason where there is one; without a terminal
// nothing is told, and the console is as it always was.
TEST(NoPlacementTest, IsToldAtATerminalAlone) {
    const struct {
        const char* answers;
        const char* told;
    } cases[] = {
        {"4 2 king 5\n", "chess-figures: no placement: 5 kings are more than the 4 that fit on a 4 x 4 board\r\n"},
        {"0 2 queen 1\n", "chess-figures: no placement: 1 queen is more than the 0 that fit on a 0 x 0 board\r\n"},
        {"4 2 rook -1\n", "chess-figures: no placement of -1 rooks on a 4 x 4 board\r\n"},
    };
    for (const auto& c : cases)
        for (const bool counted : {false, true}) {
            const WorkingDirectory work;
            Terminal terminal;
            ASSERT_TRUE(terminal.opened());
            Start start = console_to_file(work.path, c.answers);
            if (counted) start.arguments = {"--count"};
            const pid_t pid = terminal.start(work.path, start);
            int status = 0;
            ASSERT_TRUE(wait_for_end(pid, status, 20));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(terminal.shown_to_end(), c.told) << c.answers << " counted: " << counted;
            const WorkingDirectory plain;
            const Outcome run = run_program(plain.path, c.answers, counted ? counting() : RunOptions{});
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, read_file(work.path + "/console"));
        }
}

}  // namespace
}  // namespace chess::testing
