// The real program when its results file is a FIFO, is too large for the
// file-size limit or is in use by another run, and when its input is
// unusual: each ends with its documented status and at most one line on
// standard error, and the results file never ends inside a block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "long_run.h"
#include "run_program.h"
#include "same_bytes.h"

namespace chess::testing {
namespace {

std::string golden(const std::string& name) { return read_file(std::string(CHESS_GOLDEN_DIR) + "/" + name); }

const std::string worked_example_answers = "4 2 queen 4\n";

// Makes "figure" in `dir` a FIFO.
void make_fifo(const std::string& dir) { ::mkfifo((dir + "/figure").c_str(), 0600); }

// What a writer puts into the FIFO at `path` until it closes it; opened
// without waiting, so a program that never opens it cannot hang the test.
std::string read_fifo(const std::string& path) {
    const int fifo = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string got;
    char chunk[1 << 16];
    for (pollfd readable{fifo, POLLIN, 0}; ::poll(&readable, 1, 10'000) > 0;) {
        const ssize_t n = ::read(fifo, chunk, sizeof chunk);
        if (n == 0) break;  // the writer has closed it
        if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fifo);
    return got;
}

class StalledFifoTest : public ::testing::TestWithParam<int> {};

// A FIFO results file whose reader stops reading does not hold the stop.
TEST_P(StalledFifoTest, TheSignalStillEndsTheRun) {
    const int signal_number = GetParam();
    const WorkingDirectory work;
    const std::string& dir = work.path;
    make_fifo(dir);
    const int reader = ::open((dir + "/figure").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never reads
    Start start;
    start.input = answers_in(dir, long_knights.answers);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.in_child = [signal_number] { std::signal(signal_number, SIG_DFL); };
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    ASSERT_TRUE(wait_until_holds(reader, 4096)) << "no block came";
    ASSERT_TRUE(wait_until_blocked(pid)) << "never waited on the full FIFO";
    ::kill(pid, signal_number);
    int status = 0;
    const bool ended = wait_for_end(pid, status, 20);
    ::close(reader);
    ASSERT_TRUE(ended) << "still writing to a FIFO that nobody reads";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_GT(knights_console_blocks(read_file(dir + "/console")), 0);
    EXPECT_EQ(read_file(dir + "/err").rfind("chess-figures: interrupted; figure holds results 1 to ", 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledFifoTest, ::testing::Values(SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A FIFO results file whose reader leaves is a results file that cannot be
// written: the console goes on to its end.
TEST(FifoTest, ReaderGoneIsAResultsFileFailure) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    make_fifo(dir);
    const PipedRun run = start_short_knights_piped(dir);
    ASSERT_GE(run.pid, 0);
    const pid_t pid = run.pid;
    std::thread reader([&dir] {
        const int fifo = ::open((dir + "/figure").c_str(), O_RDONLY | O_CLOEXEC);
        std::string some(100'000, '\0');
        for (std::size_t got = 0; got < some.size();) {
            const ssize_t n = ::read(fifo, some.data() + got, some.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fifo);
    });
    const std::string shown = read_to_end(run.console);
    ::close(run.console);
    int status = 0;
    const bool ended = wait_for_end(pid, status);
    // A program that never opened the FIFO leaves the reader waiting for a writer.
    const int writer = ::open((dir + "/figure").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    reader.join();
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(dir + "/err"),
              "chess-figures: cannot write the results file 'figure': Broken pipe; the results from here on are not "
              "saved\n");
    EXPECT_EQ(knights_console_blocks(shown), short_knights.results);
}

// The worked example started in `dir` with its console to the file
// "console" there; `in_child` runs in the child just before exec.
pid_t start_worked_example(const std::string& dir, std::function<void()> in_child = {}) {
    Start start;
    start.input = answers_in(dir, worked_example_answers);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.in_child = std::move(in_child);
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    return pid;
}

// A FIFO results file with no reader yet is waited for before anything is
// shown, as any writer of a named pipe waits; then the run is as usual.
TEST(FifoTest, OpenedLateIsWaitedFor) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    make_fifo(dir);
    const pid_t pid = start_worked_example(dir);
    ASSERT_TRUE(wait_until_blocked(pid)) << "never waited for a reader";
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "did not wait for a reader";
    EXPECT_EQ(read_file(dir + "/console"), "");
    const std::string saved = read_fifo(dir + "/figure");
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_bytes(saved, golden("worked_example.figure")));
    EXPECT_TRUE(same_bytes(read_file(dir + "/console"), golden("worked_example.out")));
}

// The wait for a reader of the FIFO ends with a stop signal like any other.
TEST(FifoTest, WaitForAReaderIsInterruptible) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    make_fifo(dir);
    const pid_t pid = start_worked_example(dir, [] { std::signal(SIGINT, SIG_DFL); });
    ASSERT_TRUE(wait_until_blocked(pid)) << "never waited for a reader";
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status, 20));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(read_file(dir + "/console"), "");
    EXPECT_EQ(read_file(dir + "/err"), interrupted_line(0));
}

// At the file-size limit (ulimit -f) the results file is cut back to its
// last whole block and the failure told; the program is not killed, and the
// console goes on to its end.
TEST(FileSizeLimitTest, ResultsFileEndsOnAWholeBlock) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    const PipedRun run = start_short_knights_piped(dir, [] {
        const rlimit one_mebibyte{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &one_mebibyte);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    ASSERT_GE(run.pid, 0);
    const pid_t pid = run.pid;
    const std::string shown = read_to_end(run.console);
    ::close(run.console);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(dir + "/err"),
              "chess-figures: cannot write the results file 'figure': File too large; the results from here on are "
              "not saved\n");
    const std::string figure = read_file(dir + "/figure");
    EXPECT_GT(whole_blocks(figure, 6), 0);
    EXPECT_GT(figure.size(), (1U << 20) - 300) << "more was cut back than the torn block";
    EXPECT_EQ(knights_console_blocks(shown), short_knights.results);
}

// A listing that would never end, with neither output able to take more
// (both past the file-size limit): every search ends, and the run ends as a
// finite one would in that state, each failure told once, status 3.
TEST(FileSizeLimitTest, BothOutputsFullEndTheListing) {
    const WorkingDirectory work;
    Start start;
    start.input = answers_in(work.path, "100\n2\nrook\n4\n");
    start.output = ::open((work.path + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.in_child = [] {
        const rlimit ten_mebibytes{10 << 20, 10 << 20};
        ::setrlimit(RLIMIT_FSIZE, &ten_mebibytes);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    int status = 0;
    ASSERT_TRUE(run_to_end(work.path, start, status)) << "the run did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(read_file(work.path + "/err"),
              "chess-figures: cannot write to standard output: File too large\n"
              "chess-figures: cannot write the results file 'figure': File too large; the results from here on are "
              "not saved\n");
    EXPECT_GT(whole_blocks(read_file(work.path + "/figure"), 100), 0);
}

// A second run in the same directory while the first one writes its
// results neither empties nor writes them; it tells why, ends with status
// 2 and shows its own console as usual.
TEST(TwoRunsTest, SecondRunLeavesTheFirstOnesResultsAlone) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    const PipedRun run = start_short_knights_piped(dir);
    ASSERT_GE(run.pid, 0);
    const pid_t first = run.pid;
    // The first run waits on its unread console with the file locked.
    ASSERT_TRUE(wait_until_blocked(first));
    const Outcome second = run_program(dir, worked_example_answers);
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(same_bytes(second.out, golden("worked_example.out")));
    EXPECT_EQ(second.err,
              "chess-figures: cannot empty the results file 'figure': another running process holds its lock; it "
              "does not hold this run's results\n");
    const std::string shown = read_to_end(run.console);
    ::close(run.console);
    int status = 0;
    ASSERT_TRUE(wait_for_end(first, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string figure = read_file(dir + "/figure");
    EXPECT_EQ(whole_blocks(figure, 6), short_knights.results);
    EXPECT_TRUE(same_bytes(shown, knights_prompts + figure));
}

// A results file that is a device holds no run's results: runs that write
// theirs to /dev/null at once do not stop each other.
TEST(TwoRunsTest, ResultsToADeviceTakeNoLock) {
    const WorkingDirectory work;
    std::filesystem::create_symlink("/dev/null", work.path + "/figure");
    const int held = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Held by this test, or else by some other process already.
    ASSERT_TRUE(::flock(held, LOCK_EX | LOCK_NB) == 0 || errno == EWOULDBLOCK);
    const Outcome run = run_program(work.path, worked_example_answers);
    ::close(held);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(same_bytes(run.out, golden("worked_example.out")));
}

struct LongTokenCase {
    const char* name;
    std::string answers;
    std::string console;  // before the worked example's own console
};

void PrintTo(const LongTokenCase& c, std::ostream* out) { *out << c.name; }

class LongTokenTest : public ::testing::TestWithParam<LongTokenCase> {};

// A token of a million bytes is read once through, like any other.
TEST_P(LongTokenTest, IsReadInOnePass) {
    const LongTokenCase& c = GetParam();
    const WorkingDirectory work;
    const std::string& dir = work.path;
    Start start;
    start.input = answers_in(dir, c.answers);
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = start_program(dir, start);
    ::close(start.input);
    ::close(start.output);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(same_bytes(read_file(dir + "/console"), c.console + golden("worked_example.out")));
    EXPECT_TRUE(same_bytes(read_file(dir + "/figure"), golden("worked_example.figure")));
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, LongTokenTest,
    ::testing::Values(
        LongTokenCase{"MillionDigits", std::string(1'000'000, '7') + " " + worked_example_answers,
                      "You can input only even values.\nInput the size of the board: \n'" + std::string(40, '7') +
                          "...' is out of range: the size must be from 0 to 1000, so try to input "
                          "the size again\n\n"},
        LongTokenCase{"MillionLeadingZeros", std::string(1'000'000, '0') + worked_example_answers, ""},
        LongTokenCase{"MillionLetters", std::string(1'000'000, 'x') + " " + worked_example_answers,
                      "You can input only even values.\nInput the size of the board: \n'" + std::string(40, 'x') +
                          "...' is not a whole number, so try to input the size again\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A standard input left non-blocking by whoever shares it is waited on for
// the answers still to come, not taken for ended.
TEST(NonBlockingInputTest, AnswersThatComeLaterAreWaitedFor) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    int answers[2];
    ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    ::fcntl(answers[0], F_SETFL, O_NONBLOCK);
    Start start;
    start.input = answers[0];
    start.output = ::open((dir + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = start_program(dir, start);
    ::close(answers[0]);
    ::close(start.output);
    // A program that took the input for ended would leave these writes no reader.
    const auto broken_pipe = std::signal(SIGPIPE, SIG_IGN);
    for (const std::string part : {"4 2", " queen", " 4\n"}) {
        ASSERT_TRUE(wait_until_blocked(pid)) << "did not wait for the answers";
        EXPECT_EQ(::write(answers[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    ::close(answers[1]);
    std::signal(SIGPIPE, broken_pipe);
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(dir + "/err"), "");
    EXPECT_TRUE(same_bytes(read_file(dir + "/console"), golden("worked_example.out")));
}

// A working directory removed before the start leaves no results file to
// be made: told as such, status 2, and the console as usual.
TEST(ResultsFileTest, NotCreatedInARemovedDirectory) {
    const WorkingDirectory work;
    const std::string& dir = work.path;
    std::filesystem::create_directory(dir + "/gone");
    const pid_t pid = start_worked_example(dir, [] {
        if (::chdir("gone") != 0 || ::rmdir("../gone") != 0) ::_exit(125);
    });
    int status = 0;
    ASSERT_TRUE(wait_for_end(pid, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(read_file(dir + "/err"),
              "chess-figures: cannot create the results file 'figure': No such file or directory; the results are not "
              "saved\n");
    EXPECT_TRUE(same_bytes(read_file(dir + "/console"), golden("worked_example.out")));
}

// The first failure names the status: a results file that cannot be
// emptied, then a console whose reader goes (a pipe into head), ends with
// 2, not as the broken pipe would, whether SIGPIPE is ignored or not.
TEST(ResultsFileTest, AFailureBeforeTheConsolesReaderGoesEndsWithItsStatus) {
    for (const bool pipe_ignored : {false, true}) {
        const WorkingDirectory work;
        const std::string& dir = work.path;
        std::filesystem::create_directory(dir + "/figure");
        int answers[2], console[2];
        ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
        Start start;
        start.input = answers[0];
        start.output = console[1];
        start.in_child = [pipe_ignored] { std::signal(SIGPIPE, pipe_ignored ? SIG_IGN : SIG_DFL); };
        const pid_t pid = start_program(dir, start);
        ::close(answers[0]);
        ::close(console[1]);
        const std::string dialogue = "12 2 queen 12\n";
        EXPECT_EQ(::write(answers[1], dialogue.data(), dialogue.size()), static_cast<ssize_t>(dialogue.size()));
        ::close(answers[1]);
        char first[100];
        EXPECT_GT(::read(console[0], first, sizeof first), 0);
        ::close(console[0]);
        int status = 0;
        ASSERT_TRUE(wait_for_end(pid, status));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 2) << "SIGPIPE ignored: " << pipe_ignored;
        EXPECT_EQ(read_file(dir + "/err"),
                  "chess-figures: cannot empty the results file 'figure': Is a directory; it does not hold this run's "
                  "results\n");
    }
}

// Standard output into the results file itself (`>> figure`): each block is
// written to it once, from the console, with the prompts around the blocks;
// told once, status 2.
TEST(ResultsFileTest, StandardOutputIntoTheResultsFileWritesEachBlockOnce) {
    const std::string dir = make_temporary_directory();
    RunOptions options;
    options.stdout_path = dir + "/figure";
    const Outcome run = run_program(dir, worked_example_answers, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "chess-figures: standard output is the results file 'figure': each result is written to it once, "
              "between the prompts\n");
    EXPECT_TRUE(same_bytes(read_file(dir + "/figure"), golden("worked_example.out")));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chess::testing
