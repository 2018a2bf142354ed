#include "outputs/console.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "outputs/output.h"
#include "outputs/shared.h"

namespace chess {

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

namespace {

// The console's writes on a terminal that standard error shares: the
// progress line is taken off first, and drawn again only once the console
// has been still for a while.
void before_console_write() {
    if (!outputs.progress.kept()) return;
    write_error_output(outputs.progress.clear());
    outputs.console_written_at.store(ProgressLine::Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

}  // namespace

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

void write_console_block(std::string_view block) {
    outputs.console.append(block);
    outputs.console.end_piece();
    check_console();
}

}  // namespace chess
