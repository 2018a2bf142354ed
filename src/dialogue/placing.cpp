#include "dialogue/placing.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "board/block.h"
#include "board/result.h"
#include "board/state.h"
#include "outputs/output.h"
#include "workers/parallel_search.h"
#include "workers/run_outputs.h"

namespace chess {

namespace {

// What the searches of more than one thread may add to the memory of a run.
constexpr std::uint64_t spread_memory_bytes = std::uint64_t{256} << 20;

// The progress line is kept for as long as the search runs, however it ends.
struct ProgressKept {
    ProgressKept() { start_progress(); }
    ~ProgressKept() { end_progress(); }
    ProgressKept(const ProgressKept&) = delete;
    ProgressKept& operator=(const ProgressKept&) = delete;
};

// Where a method needs no walk, its count is the answer, all of it in the
// first part. Else the searches count: a part its share of the subtrees,
// and where a placement's mirror image is another placement, only those
// whose first figure stands on the left half, each for two. A stop, or
// memory that runs out, finds the count where the searches left it.
void count_placements(const Figure& figure, const SideTables& tables, int jobs, Part part, Position& board) {
    if (figure.count != nullptr) {
        const auto exact = figure.count(SIZE, quantity);
        end_if_asked();  // a stop ends a method that needs no walk with none counted
        if (exact) {
            say("Placements: " + (part.index == 1 ? *exact : std::string("0")) + "\n");
            return;
        }
    }
    const bool halved = figure.mirrored && SIZE > 0 && SIZE % 2 == 0;
    // A walk that hands nothing on is cut ahead, into pieces enough for every
    // thread; a part of a count, into pieces the same for any threads.
    const bool cut_ahead = part.count > 1 || figure.count_walk != nullptr;
    const std::size_t pieces = part.count > 1
                                   ? static_cast<std::size_t>(pieces_per_part) * static_cast<std::size_t>(part.count)
                                   : 64 * static_cast<std::size_t>(jobs);
    CountingOutput counts(halved ? 2 : 1);
    try {
        ParallelSearch search(figure.count_walk != nullptr ? figure.count_walk : figure.place, SIZE, quantity, tables,
                              jobs, counts);
        std::vector<Job> parts{Job{}};
        if (cut_ahead) parts = jobs_of_part(figure.place, SIZE, quantity, tables, part, pieces);
        if (halved) parts = left_half(std::move(parts), SIZE);
        if (cut_ahead || halved)
            search.run_jobs(board, std::move(parts));
        else
            search.run(board, nullptr);
    } catch (...) {
        counted_so_far(counts.counted());
        throw;
    }
    counted_so_far(counts.counted());
    end_if_asked();
    end_progress();  // before the console's line, on a terminal perhaps the same
    say("Placements: " + std::to_string(counts.counted()) + "\n");
}

// A listing spreads over threads only where a search's budget of blocks
// waiting for their turn holds many: with larger blocks a part handed on
// soon waits, and more threads only slow the one the outputs wait for.
constexpr std::size_t largest_spread_block = 4096;

// The blocks go out in the order of a single walk, through the ordered
// writer, where it can take them; else one by one from this thread, as the
// search finds them.
void list_placements(const Figure& figure, const SideTables& tables, int jobs, Position& board) {
    Segment* const first = share_result_blocks(SIZE);
    if (first == nullptr) {
        figure.place({SIZE, quantity, results_to_outputs, board, &tables});
        return;
    }
    if (block_bytes(SIZE) > largest_spread_block) jobs = 1;
    ListingOutput listing(shared_writer(), jobs);
    ParallelSearch(figure.place, SIZE, quantity, tables, jobs, listing).run(board, first);
    end_shared_listing();
}

}  // namespace

int threads_for(const Figure& figure, int n, int jobs) {
    const auto cells = static_cast<std::uint64_t>(std::max(n, 1)) * static_cast<std::uint64_t>(std::max(n, 1));
    const std::uint64_t per_search = figure.bytes_per_cell * cells + sizeof(Position);
    return static_cast<int>(std::clamp<std::uint64_t>(1 + spread_memory_bytes / per_search, 1,
                                                      static_cast<std::uint64_t>(std::max(jobs, 1))));
}

void place_figures(const Figure& figure, const PlacingOptions& options) {
    const ProgressKept progress;
    const auto board = std::make_unique<Position>();
    board->reset(SIZE);
    SideTables tables;
    if (figure.prepare != nullptr) figure.prepare(tables, SIZE);
    const int jobs = threads_for(figure, SIZE, options.jobs);
    if (options.placements == Placements::count)
        count_placements(figure, tables, jobs, options.part, *board);
    else
        list_placements(figure, tables, jobs, *board);
}

}  // namespace chess
