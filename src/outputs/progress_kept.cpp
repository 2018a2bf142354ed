#include "outputs/progress_kept.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <sys/statvfs.h>
#include <unistd.h>

#include "outputs/shared.h"
#include "signals/stop.h"

namespace chess {

void erase_progress() {
    const std::lock_guard lock(outputs.terminal);
    write_error_output(outputs.progress.clear());
}

namespace {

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

}  // namespace chess
