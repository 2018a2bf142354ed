#include "dialogue/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "board/state.h"
#include "dialogue/dialogue.h"
#include "dialogue/status.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

// What the board and its result text take per cell, with no search.
constexpr std::uint64_t board_bytes_per_cell = 11;

// The address space a run on a board of side `n` takes, roughly: the
// program with its libraries and buffers, and `bytes_per_cell` for the board,
// the result text and what a search keeps (measured as the least `ulimit -v`
// that lets a run start).
std::uint64_t mebibytes_needed(std::int32_t n, std::uint64_t bytes_per_cell) {
    const auto side = static_cast<std::uint64_t>(std::max(n, 0));
    return 6 + (side * side * bytes_per_cell >> 20);
}

// Says what ran out, asking for as little memory as it can: the line is
// put together on the stack, and only what the results file holds is a
// string, which the memory freed by the search's end leaves room for.
void tell_out_of_memory() {
    const Figure* const searched = choise == 2 ? figure_named(type) : nullptr;
    const bool searching = searched != nullptr;
    std::string held;
    try {
        held = "; " + results_so_far();
    } catch (const std::bad_alloc&) {}
    char line[200];
    std::snprintf(line, sizeof line, "out of memory: a %d x %d board%s%s%s needs about %llu MiB%s", SIZE, SIZE,
                  searching ? " for " : "", searching ? type.c_str() : "", searching ? "s" : "",
                  static_cast<unsigned long long>(
                      mebibytes_needed(SIZE, searching ? searched->bytes_per_cell : board_bytes_per_cell)),
                  held.c_str());
    tell_error(line);
}

}  // namespace

void reset_run(int console_fd, std::string results_path, int error_fd) {
    reset_program_variables();
    stop_state.reset();
    reset_outputs(console_fd, std::move(results_path), error_fd);
}

// Memory that runs out (the board, a search's levels or its bounds) ends
// the run as a failure: the blocks already buffered are whole, and go out.
int hold_run(const std::function<int()>& body, Placements placements) {
    int status = 0;
    try {
        if (placements == Placements::count)
            count_placements_instead();
        else
            empty_results_file();
        attach_console();
        status = body();
    } catch (const std::bad_alloc&) {
        tell_out_of_memory();
        status = exit_out_of_memory;
    }
    close_results_file();
    flush_console();
    return std::max(status, outputs_status());
}

}  // namespace chess
