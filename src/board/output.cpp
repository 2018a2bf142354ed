#include "board/output.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "board/state.h"

namespace chess {

namespace {

std::string reason(int error) { return std::strerror(error); }

void results_failed(int error, std::string_view what, std::string_view consequence) {
    if (results_error != 0) return;
    results_error = error;
    tell_error(std::string(what) + " the results file '" + results_path + "': " + reason(error) + "; " +
               std::string(consequence));
}

// A reader gone from the console's pipe stops the program as SIGPIPE would;
// a write abandoned for a signal is no failure of the console; any other
// failure is told once, and the run goes on for the results file.
void check_console() {
    const int error = console.error();
    if (error == 0 || error == EINTR || console_failure_told) return;
    if (error == EPIPE) {
        interrupt_signal = SIGPIPE;
        return;
    }
    console_failure_told = true;
    tell_error("cannot write to standard output: " + reason(error));
}

void check_results_file() {
    if (results_file.error() != 0)
        results_failed(results_file.error(), "cannot write", "the results from here on are not saved");
}

// Opens the results file without waiting: a FIFO with no reader is a
// failure, not a hang.
int open_results(int flags) {
    const int fd = ::open(results_path.c_str(), flags | O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void tell_error(std::string_view message) {
    std::string line = "chess-figures: ";
    line.append(message).push_back('\n');
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(error_output, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

void attach_console() { console.attach(STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1, &interrupt_signal); }

void say(std::string_view text) {
    console.append(text);
    check_console();
}

void flush_console() {
    console.flush();
    check_console();
    stop_if_interrupted();
}

void empty_results_file() {
    const int fd = open_results(O_TRUNC);
    if (fd < 0) {
        results_stale = true;
        results_failed(errno, "cannot empty", "it does not hold this run's results");
        return;
    }
    ::close(fd);
}

void open_results_file() {
    if (results_stale || results_error != 0) return;
    const int fd = open_results(O_APPEND);
    if (fd < 0) {
        results_failed(errno, "cannot open", "the results are not saved");
        return;
    }
    results_file.attach(fd, false);
}

void close_results_file() {
    if (!results_file.attached()) return;
    const int fd = results_file.detach();
    check_results_file();
    if (::close(fd) != 0) results_failed(errno, "cannot write", "the last results may be missing");
}

namespace {

// The block for the current board, numbered `number`, with `text` in every
// occupied cell. The searches keep the text for " + " up to date; any
// other text is written afresh into `scratch`.
std::string_view block_numbered(const std::string& text, std::uint64_t number, std::string& scratch) {
    if (text == figure_cell) return position.block.numbered(number);
    scratch = format_block(
        SIZE, [](int r, int c) { return position.holds(r, c); }, text, number);
    return scratch;
}

void write_console_block(std::string_view block) {
    console.append(block);
    console.end_piece();
    check_console();
}

void write_file_block(std::string_view block) {
    if (!results_file.attached() || results_file.error() != 0) return;
    results_file.append(block);
    check_results_file();
}

}  // namespace

// Each takes its own copy of the text, as the program's interface has it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void board(std::string text) {  // cppcheck-suppress passedByValue
    std::string scratch;
    write_console_block(block_numbered(text, ++result, scratch));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void save(std::string text) {  // cppcheck-suppress passedByValue
    std::string scratch;
    write_file_block(block_numbered(text, ++result_, scratch));
}

// Both outputs number their blocks alike, so one block serves both.
void report_to_outputs() {
    const std::string_view block = position.block.numbered(++result);
    write_console_block(block);
    ++result_;
    write_file_block(result_ == result ? block : position.block.numbered(result_));
    stop_if_interrupted();
}

// Only whole blocks are ever buffered, so writing the buffers out leaves
// both outputs ending on a block boundary. The results file goes first: a
// console whose reader is stalled cannot then keep the results unsaved.
void stop_if_interrupted() {
    const int signal_number = interrupt_signal;
    if (signal_number == 0) return;
    results_file.flush();
    std::signal(signal_number, SIG_DFL);
    if (signal_number != SIGPIPE) console.flush();
    std::raise(signal_number);
    ::_exit(128 + signal_number);
}

int output_status() {
    if (console_failure_told) return exit_console_failed;
    if (results_error != 0) return exit_results_not_saved;
    return 0;
}

}  // namespace chess
