#include "outputs/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "outputs/channel.h"
#include "outputs/progress.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The output module's whole state: where the two outputs go and what has
// gone wrong with them. One object, put back as at start by reset().
struct Outputs {
    Channel console;  // standard output, or a harness's file
    int console_fd = STDOUT_FILENO;
    Channel results_file;  // "figure", open from its emptying to the end of the results
    std::string results_path = "figure";
    int results_error = 0;              // errno of the first failure on the results file
    bool results_stale = false;         // the file could not be emptied at the start
    bool results_missing = false;       // nor even created
    bool results_on_console = false;    // standard output is the results file itself
    bool console_failure_told = false;  // a console failure is told once
    bool console_gone = false;          // its reader has gone: the run is to end
    bool console_mid_line = false;      // the console's last text was a prompt, not a whole line
    int error_output = STDERR_FILENO;   // where failures are told
    bool counting = false;              // placements are counted, and the results file left alone
    std::uint64_t counted = 0;          // placements counted so far
    ProgressLine progress;              // on standard error while a search runs, where it is kept
    std::uint64_t bytes_seen = 0;       // both outputs' bytes when the progress line last looked
    std::uint64_t prompt_bytes = 0;     // the console's bytes before the results: the dialogue's
    // Standard error and a console that is the same terminal: whoever
    // writes to it holds this, and the console's writes take the progress
    // line off first.
    std::mutex terminal;
    bool shares_terminal = false;
    std::atomic<ProgressLine::Clock::rep> console_written_at{0};  // the console's last write, for the line
    // What the line last showed, or is to show while the search says
    // nothing: moved on by moving_on() between pieces of other work.
    struct Latest {
        Progress done;
        bool ticked = false;                                // done is the search's: it has shown how far it got
        const char* doing = nullptr;                        // what the run does before its first step
        const std::atomic<std::uint64_t>* steps = nullptr;  // a table's steps done, counted elsewhere
        std::uint64_t steps_in_all = 0;
    };
    std::mutex latest_mutex;
    Latest latest;
    std::atomic<std::thread::id> drawing_thread{};  // the thread that started the line

    void reset(int console_to, std::string path, int error_fd) {
        if (results_file.attached()) ::close(results_file.detach());
        console_fd = console_to;
        console.attach(console_fd, false);
        shares_terminal = false;
        results_path = std::move(path);
        results_error = 0;
        results_stale = false;
        results_missing = false;
        results_on_console = false;
        console_failure_told = false;
        console_gone = false;
        console_mid_line = false;
        error_output = error_fd;
        counting = false;
        counted = 0;
        progress.stop();
        bytes_seen = 0;
        prompt_bytes = 0;
        const std::lock_guard lock(latest_mutex);
        latest = {};
    }
};

Outputs outputs;

std::string reason(int error) { return std::strerror(error); }

// Tells the first failure of the results file only: what could not be done,
// why, and what that means for the results.
void results_failed(int error, std::string_view what, std::string_view why, std::string_view consequence) {
    if (outputs.results_error != 0) return;
    outputs.results_error = error;
    tell_error(std::string(what) + " the results file '" + outputs.results_path + "': " + std::string(why) + "; " +
               std::string(consequence));
}

void results_failed(int error, std::string_view what, std::string_view consequence) {
    results_failed(error, what, reason(error), consequence);
}

void console_failed(int error) {
    outputs.console_failure_told = true;
    tell_error("cannot write to standard output: " + reason(error));
}

// A reader gone from the console's pipe is a normal end; a write given up
// after a stop is no failure of the console; any other failure is told
// once, and the run goes on for the results file.
void check_console() {
    const int error = outputs.console.error();
    if (error == 0 || error == EINTR || outputs.console_failure_told) return;
    if (error == EPIPE) {
        outputs.console_gone = true;
        return;
    }
    console_failed(error);
}

// A FIFO whose reader has gone (EPIPE) is a failure like any other here.
void check_results_file() {
    const int error = outputs.results_file.error();
    if (error != 0 && error != EINTR) results_failed(error, "cannot write", "the results from here on are not saved");
}

// Opens the results file for appending. A FIFO is waited on until it has a
// reader, as every writer of one waits; a stop signal ends the wait.
int open_results() {
    for (;;) {
        const int fd = ::open(outputs.results_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINTR) return fd;
        end_if_asked();
    }
}

// The file could not be made this run's: it is left alone from here on.
void results_not_emptied(int error, std::string_view why) {
    outputs.results_stale = true;
    results_failed(error, "cannot empty", why, "it does not hold this run's results");
}

// The file is not there and could not be made (a directory that cannot be
// written, a working directory since removed).
void results_not_created(int error) {
    outputs.results_stale = true;
    outputs.results_missing = true;
    results_failed(error, "cannot create", "the results are not saved");
}

bool path_exists(const std::string& path) {
    struct stat file {};
    return ::lstat(path.c_str(), &file) == 0;
}

bool is_device(int fd) {
    struct stat file {};
    return ::fstat(fd, &file) == 0 && (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode));
}

// A console redirected into the results file (`>> figure`) would get every
// block twice, once from each output: the console's copy is the one kept.
bool is_console(int fd) {
    struct stat results {};
    struct stat console {};
    return ::fstat(fd, &results) == 0 && S_ISREG(results.st_mode) && ::fstat(outputs.console_fd, &console) == 0 &&
           results.st_dev == console.st_dev && results.st_ino == console.st_ino;
}

// Empties the open results file if it is a regular file that holds
// anything; errno on failure, else 0. On ext4 a file truncated to nothing
// has all the blocks written after it allocated at its next close, which
// would make the end of the run wait for them: a close of a descriptor of
// its own, made now while the file is empty, is that close.
int empty_open_file(int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size == 0) return 0;
    if (::ftruncate(fd, 0) != 0) return errno;
    ::close(::open(outputs.results_path.c_str(), O_RDONLY | O_CLOEXEC));
    return 0;
}

// Writes `bytes` to standard error, giving up as a stop allows.
void write_error_output(std::string_view bytes) {
    WritePatience patience;
    for (bool first = true; !bytes.empty() && (first || patience.go_on()); first = false) {
        const ssize_t n = ::write(outputs.error_output, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            patience.took_bytes();
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

// The console's writes on a terminal that standard error shares: the
// progress line is taken off first, and drawn again only once the console
// has been still for a while.
void before_console_write() {
    if (!outputs.progress.kept()) return;
    write_error_output(outputs.progress.clear());
    outputs.console_written_at.store(ProgressLine::Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void erase_progress() {
    const std::lock_guard lock(outputs.terminal);
    write_error_output(outputs.progress.clear());
}

// The columns of the terminal that standard error is; 0 where not known.
std::size_t error_columns() {
    winsize window{};
    if (::ioctl(outputs.error_output, TIOCGWINSZ, &window) != 0) return 0;
    return window.ws_col;
}

// The bytes of results written so far: the furthest output's, the
// dialogue's own text on the console not counted.
std::uint64_t result_bytes() {
    const std::uint64_t console = outputs.console.bytes_out();
    const std::uint64_t on_console = console > outputs.prompt_bytes ? console - outputs.prompt_bytes : 0;
    return std::max(on_console, outputs.results_file.bytes_out());
}

// On a terminal that the console shares, the line waits while blocks come,
// and never holds up a write to it. A window that has changed its size is
// asked its width again before the next drawing.
void draw_progress(const Progress& done) {
    const std::unique_lock lock(outputs.terminal, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (window_resized()) outputs.progress.set_width(error_columns());
    const auto now = ProgressLine::Clock::now();
    write_error_output(outputs.progress.warnings(done, outputs.results_path, now));
    if (outputs.shares_terminal && now - ProgressLine::Clock::time_point(ProgressLine::Clock::duration(
                                             outputs.console_written_at.load(std::memory_order_relaxed))) <
                                       ProgressLine::first_after)
        return;
    write_error_output(outputs.progress.update(done, now));
}

// How far the search has got, as it says: drawn, and kept for moving_on().
void show_progress(const Progress& done) {
    {
        const std::lock_guard lock(outputs.latest_mutex);
        outputs.latest.done = done;
        outputs.latest.ticked = true;
    }
    draw_progress(done);
}

// Writes a line to standard error, and a newline after it; at a terminal
// of known width its words are wrapped to the width, leaving the last column
// free. It takes no memory.
void write_fitted(std::string_view line) {
    const std::size_t columns = ::isatty(outputs.error_output) == 1 ? error_columns() : 0;
    wrap_into(line, columns > 1 ? columns - 1 : columns, [](std::string_view piece) { write_error_output(piece); });
}

}  // namespace

// The line moves on while the search says nothing: the search's last
// progress with the time since, or what the run is doing, or a table's
// steps. The thread that started the line alone draws it here: another may
// hold memory that a first drawing on its own thread would take.
void moving_on() {
    if (std::this_thread::get_id() != outputs.drawing_thread.load(std::memory_order_relaxed) ||
        !outputs.progress.kept())
        return;
    Outputs::Latest latest;
    {
        const std::lock_guard lock(outputs.latest_mutex);
        latest = outputs.latest;
    }
    if (latest.steps != nullptr) {
        latest.done = {true, 0, 0, latest.steps->load(std::memory_order_relaxed), latest.steps_in_all};
    } else if (!latest.ticked) {
        if (latest.doing == nullptr) return;
        latest.done = {};
        latest.done.doing = latest.doing;
    }
    draw_progress(latest.done);
}

// A short line is put together on the stack, so that it can still be told
// when memory has run out. On a terminal that shows a prompt, the line
// starts on a line of its own, past whatever the terminal echoed (a ^C);
// on one that shows none, over the ^C.
void tell_error(std::string_view message) {
    const std::lock_guard lock(outputs.terminal);
    const std::string_view cleared = outputs.progress.clear();
    write_error_output(cleared);
    if (outputs.console_mid_line && ::isatty(outputs.error_output) == 1 && ::isatty(outputs.console_fd) == 1)
        write_error_output("\n");
    else if (cleared.empty() && stop_asked() && ::isatty(outputs.error_output) == 1)
        write_error_output("\r");  // over the ^C that the terminal echoed, which no line's blanks covered
    outputs.console_mid_line = false;
    constexpr std::string_view name = "chess-figures: ";
    char short_line[512];
    std::string long_line;
    std::string_view rest;
    if (name.size() + message.size() < sizeof short_line) {
        std::memcpy(short_line, name.data(), name.size());
        // The message outlives the call, whatever temporary it views.
        // cppcheck-suppress danglingTemporaryLifetime
        std::memcpy(short_line + name.size(), message.data(), message.size());
        rest = {short_line, name.size() + message.size()};
    } else {
        long_line.append(name).append(message);
        rest = long_line;
    }
    write_fitted(rest);
}

// After the console's text, which it follows.
void tell_at_terminal(std::string_view message) {
    if (::isatty(outputs.error_output) != 1) return;
    write_out_console();
    tell_error(message);
}

void tell_plain(std::string_view text) {
    const std::lock_guard lock(outputs.terminal);
    write_error_output(outputs.progress.clear());
    write_error_output(text);
}

void take_standard_descriptors() {
    bool console_closed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        console_closed = console_closed || fd == STDOUT_FILENO;
    }
    if (console_closed) console_failed(EBADF);
}

void attach_console() {
    const bool terminal = ::isatty(outputs.console_fd) == 1;
    outputs.console.attach(outputs.console_fd, terminal);
    outputs.shares_terminal = terminal && ::isatty(outputs.error_output) == 1;
    if (outputs.shares_terminal) outputs.console.share_terminal(&outputs.terminal, before_console_write);
}

void say(std::string_view text) {
    if (!text.empty()) outputs.console_mid_line = text.back() != '\n';
    outputs.console.append(text);
    check_console();
}

void write_out_console() {
    outputs.console.flush();
    check_console();
}

void flush_console() {
    write_out_console();
    end_if_asked();
}

bool console_gone() { return outputs.console_gone; }

// The results file first: a console whose reader is stalled cannot then
// keep the results unsaved.
void stop_now() {
    write_out_results();
    write_out_console();
    tell_error("interrupted; " + results_so_far());
    end_as(stop_state.signal);
}

// A quiet end does not hide a failure of the results file told before it,
// nor one of its last write-out: the run ends with that failure's status.
void end_if_asked() {
    if (stop_asked()) stop_now();
    if (!outputs.console_gone) return;
    write_out_results();
    erase_progress();
    if (output_failures().results) ::_exit(results_failure_status);
    end_as(SIGPIPE);
}

// The lock is taken before the file is emptied, so that a second run in the
// same directory neither wipes nor interleaves with the first one's results.
void empty_results_file() {
    if (outputs.results_file.attached()) ::close(outputs.results_file.detach());  // a harness's earlier run
    const int fd = open_results();
    if (fd < 0) {
        const int error = errno;
        if (path_exists(outputs.results_path))
            results_not_emptied(error, reason(error));
        else
            results_not_created(error);
        return;
    }
    // Where the file system has no locks, the run goes on without one. A
    // device (figure linked to /dev/null) holds no run's results, and its
    // lock would be every other run's on the machine: it takes none.
    if (!is_device(fd) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        results_not_emptied(EWOULDBLOCK, "another running process holds its lock");
        return;
    }
    if (const int error = empty_open_file(fd); error != 0) {
        ::close(fd);
        results_not_emptied(error, reason(error));
        return;
    }
    outputs.results_file.attach(fd, false);
    outputs.results_file.keep_whole_pieces();
    if (is_console(fd)) {
        outputs.results_on_console = true;
        tell_error("standard output is the results file '" + outputs.results_path +
                   "': each result is written to it once, between the prompts");
    }
}

void close_results_file() {
    if (!outputs.results_file.attached()) return;
    const int fd = outputs.results_file.detach();
    check_results_file();
    if (::close(fd) != 0 && errno != EINTR) results_failed(errno, "cannot write", "the last results may be missing");
}

void write_out_results() {
    outputs.results_file.flush();
    check_results_file();
}

void count_placements_instead() { outputs.counting = true; }

void counted_so_far(std::uint64_t placements) {
    outputs.counted = placements;
    if (outputs.progress.kept()) show_progress({true, placements, 0});
}

Doing::Doing(const char* what) {
    const std::lock_guard lock(outputs.latest_mutex);
    before_ = outputs.latest.doing;
    outputs.latest.doing = what;
    outputs.latest.ticked = false;
}

Doing::~Doing() {
    const std::lock_guard lock(outputs.latest_mutex);
    outputs.latest.doing = before_;
}

void table_steps_from(const std::atomic<std::uint64_t>* steps, std::uint64_t in_all) {
    const std::lock_guard lock(outputs.latest_mutex);
    outputs.latest.steps = steps;
    outputs.latest.steps_in_all = in_all;
}

void table_steps_so_far(std::uint64_t steps, std::uint64_t in_all) {
    if (outputs.progress.kept()) show_progress({true, 0, 0, steps, in_all});
}

// Where the console is the same terminal, the line shows only while no
// block has come for a while (show_progress()).
void start_progress() {
    if (::isatty(outputs.error_output) != 1) return;
    const auto now = ProgressLine::Clock::now();
    outputs.progress.start(now);
    window_resized();  // a change before now is in the width asked now
    outputs.progress.set_width(error_columns());
    outputs.prompt_bytes = outputs.console.bytes_out();
    outputs.console_written_at.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    outputs.bytes_seen = outputs.console.bytes_out() + outputs.results_file.bytes_out();
    {
        const std::lock_guard lock(outputs.latest_mutex);
        outputs.latest = {};
    }
    outputs.drawing_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void end_progress() {
    erase_progress();
    outputs.progress.stop();
}

bool progress_kept() {
    const std::lock_guard lock(outputs.terminal);
    return outputs.progress.kept();
}

// The space free is that of the file system the results file is on, or
// would be created on: the working directory's where the path has no
// directory.
void set_outlook(Outlook outlook) {
    const std::string& path = outputs.results_path;
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs space {};
    if (::statvfs(directory.c_str(), &space) == 0)
        outlook.free_bytes = static_cast<double>(space.f_bavail) * static_cast<double>(space.f_frsize);
    const std::lock_guard lock(outputs.terminal);
    outputs.progress.set_outlook(std::move(outlook));
}

void outlook_coming() {
    const std::lock_guard lock(outputs.terminal);
    outputs.progress.expect_outlook();
}

std::string results_so_far() {
    if (outputs.counting) return "counted " + grouped(outputs.counted) + " placements so far";
    if (outputs.results_missing) return outputs.results_path + " could not be created";
    if (outputs.results_stale) return outputs.results_path + " holds no results of this run";
    const Channel& written = outputs.results_on_console ? outputs.console : outputs.results_file;
    const std::uint64_t saved = written.pieces_out();
    if (saved == 0) return outputs.results_path + " holds no results";
    return outputs.results_path + " holds results 1 to " + grouped(saved);
}

void write_console_block(std::string_view block) {
    outputs.console.append(block);
    outputs.console.end_piece();
    check_console();
}

void write_file_block(std::string_view block) {
    if (!outputs.results_file.attached() || outputs.results_file.error() != 0 || outputs.results_on_console) return;
    outputs.results_file.append(block);
    outputs.results_file.end_piece();
    check_results_file();
}

// Blocks written one by one move the line on when a buffer of either
// output has gone out, so that the clock is not read for every block.
void block_progress(std::uint64_t results) {
    if (!outputs.progress.kept()) return;
    const std::uint64_t bytes = outputs.console.bytes_out() + outputs.results_file.bytes_out();
    if (bytes == outputs.bytes_seen) return;
    outputs.bytes_seen = bytes;
    show_progress({false, results, result_bytes()});
}

void listing_progress(std::uint64_t results) {
    if (outputs.progress.kept()) show_progress({false, results, result_bytes()});
}

// What the channels hold goes out first, so the order of the bytes stays.
ListingTargets listing_targets() {
    write_out_console();
    write_out_results();
    const bool results_written =
        outputs.results_file.attached() && outputs.results_file.error() == 0 && !outputs.results_on_console;
    return {results_written ? &outputs.results_file : nullptr,
            outputs.console.error() == 0 ? &outputs.console : nullptr, outputs.console.flushes_each_piece()};
}

void listing_written() {
    check_console();
    check_results_file();
}

OutputFailures output_failures() {
    return {outputs.console_failure_told, outputs.results_error != 0 || outputs.results_on_console};
}

void reset_outputs(int console_fd, std::string path, int error_fd) {
    outputs.reset(console_fd, std::move(path), error_fd);
}

}  // namespace chess
