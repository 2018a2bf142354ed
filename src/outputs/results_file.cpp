#include "outputs/results_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outputs/output.h"
#include "outputs/progress.h"
#include "outputs/shared.h"

namespace chess {

// A FIFO whose reader has gone (EPIPE) is a failure like any other here.
void check_results_file() {
    const int error = outputs.results_file.error();
    if (error != 0 && error != EINTR) results_failed(error, "cannot write", "the results from here on are not saved");
}

namespace {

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

}  // namespace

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

std::string results_so_far() {
    if (outputs.counting) return "counted " + grouped(outputs.counted) + " placements so far";
    if (outputs.results_missing) return outputs.results_path + " could not be created";
    if (outputs.results_stale) return outputs.results_path + " holds no results of this run";
    const Channel& written = outputs.results_on_console ? outputs.console : outputs.results_file;
    const std::uint64_t saved = written.pieces_out();
    if (saved == 0) return outputs.results_path + " holds no results";
    return outputs.results_path + " holds results 1 to " + grouped(saved);
}

void write_file_block(std::string_view block) {
    if (!outputs.results_file.attached() || outputs.results_file.error() != 0 || outputs.results_on_console) return;
    outputs.results_file.append(block);
    outputs.results_file.end_piece();
    check_results_file();
}

OutputFailures output_failures() {
    return {outputs.console_failure_told, outputs.results_error != 0 || outputs.results_on_console};
}

}  // namespace chess
