#include "dialogue/placing.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "board/block.h"
#include "board/result.h"
#include "board/state.h"
#include "forecast/forecast.h"
#include "outputs/output.h"
#include "workers/count_run.h"
#include "workers/listing.h"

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

// The parts of a count among those cut ahead: a share of them for a part of
// the count, dealt in turn by their place in the search's order; and where
// a placement's mirror image is another placement, only those whose first
// figure stands on the left half, each counted for two.
std::vector<Part> parts_counted(Part part, std::size_t index, CountPart share, bool halved) {
    if (share.count > 1 && index % static_cast<std::size_t>(share.count) != static_cast<std::size_t>(share.index - 1))
        return {};
    if (halved) return left_half(std::move(part), SIZE);
    std::vector<Part> parts;
    parts.push_back(std::move(part));
    return parts;
}

// Where the progress line is kept, what the run comes to is worked out
// beside its walk, as `adjust` sets it up.
template <typename Adjust>
std::optional<Forecast> forecast_for(const Figure& figure, const SideTables& tables, int jobs, Adjust adjust) {
    if (!progress_kept()) return std::nullopt;
    Forecast::Setup setup;
    setup.search = {figure.place, figure.key_of, figure.keys_of, figure.may_hold, figure.prepare};
    setup.side = SIZE;
    setup.amount = quantity;
    setup.tables = &tables;
    setup.threads = setup.busy_at_first = jobs;
    adjust(setup);
    return std::optional<Forecast>(std::in_place, setup);
}

// Where a method needs no walk, its count is the answer, all of it in the
// first part. Else the searches count the parts the producer cuts ahead:
// pieces enough for every thread, or for a part of a count pieces the same
// for any threads. A stop, or memory that runs out, finds the count where
// the searches left it.
bool count_placements(const Figure& figure, const SideTables& tables, int jobs, CountPart part, Position& board) {
    if (figure.count != nullptr) {
        const Doing counting("counting without a walk");
        const auto exact = figure.count(SIZE, quantity, jobs);
        end_if_asked();  // a stop ends a method that needs no walk with none counted
        if (exact) {
            say("Placements: " + (part.index == 1 ? *exact : std::string("0")) + "\n");
            return *exact != "0";
        }
    }
    const bool halved = figure.mirrored && SIZE > 0 && SIZE % 2 == 0;
    const auto forecast = forecast_for(figure, tables, jobs, [&](Forecast::Setup& ahead) {
        ahead.counting = true;
        ahead.results_share = 1.0 / part.count;
        ahead.walk_share = ahead.results_share / (halved ? 2 : 1);
    });
    CountRun::Setup setup;
    setup.parts = {figure.walker(), SIZE, quantity, &tables};
    setup.count_walk = figure.count_walk;
    setup.jobs = jobs;
    setup.scale = halved ? 2 : 1;
    setup.enough = part.count > 1 ? static_cast<std::size_t>(pieces_per_part) * static_cast<std::size_t>(part.count)
                   : jobs > 1     ? 64 * static_cast<std::size_t>(jobs)
                                  : 0;
    setup.share = [part, halved](Part cut, std::size_t index) {
        return parts_counted(std::move(cut), index, part, halved);
    };
    setup.tick = [](std::uint64_t counted) { counted_so_far(counted); };
    CountRun count(std::move(setup));
    try {
        count.run(board);
    } catch (...) {
        counted_so_far(count.counted());
        throw;
    }
    counted_so_far(count.counted());
    end_if_asked();
    end_progress();  // before the console's line, on a terminal perhaps the same
    say("Placements: " + std::to_string(count.counted()) + "\n");
    return count.counted() > 0 || part.count > 1;
}

// The parts open to the workers, and what each part behind the head holds,
// when the console is a terminal.
constexpr std::size_t terminal_window = 4;
constexpr std::size_t terminal_budget = std::size_t{1} << 16;

// A listing spreads over threads only where a part's budget of blocks holds
// many: with larger blocks a part would soon wait, and more threads only
// slow the one the outputs wait for.
constexpr std::size_t largest_spread_block = Listing::part_budget / 16;

// The blocks go out in the order of the single walk, through the ordered
// writer; only where the outputs' numbers have come apart (a harness moved
// one) does each go out from this thread, numbered for each output.
bool list_placements(const Figure& figure, const SideTables& tables, int jobs, Position& board) {
    if (result != result_) {
        figure.place({SIZE, quantity, results_to_outputs, board, &tables});
        return true;
    }
    // To side 12 the kings' and knights' tables take at most a few seconds
    // and a few hundred megabytes on one thread (knights at middle amounts,
    // whose listings run for ages); past it minutes and gigabytes, which
    // the estimate spares a listing.
    constexpr int quickly_counted_side = 12;
    const auto forecast = forecast_for(figure, tables, jobs, [&](Forecast::Setup& ahead) {
        ahead.count = figure.prepare == nullptr || SIZE <= quickly_counted_side ? figure.count : nullptr;
        ahead.busy_at_first = 1;  // the workers start as they pay
    });
    const ListingTargets targets = listing_targets();
    Listing::Setup setup;
    setup.parts = {figure.walker(), SIZE, quantity, &tables};
    setup.block_bytes = block_bytes(SIZE);
    setup.jobs = setup.block_bytes <= largest_spread_block ? jobs : 1;
    setup.set_up_levels = static_cast<std::uint64_t>(std::max(SIZE, 1)) * (figure.sets_up_every_cell ? SIZE : 1);
    setup.aim = {targets.results_file, targets.console, result, targets.console_is_terminal, {}, {}};
    // A terminal takes each block on its own, and a person reads it: blocks
    // found far ahead of it would only keep a stop waiting for them.
    if (targets.console_is_terminal) {
        setup.window = terminal_window;
        setup.budget = terminal_budget;
    }
    setup.tick = [](std::uint64_t written) { listing_progress(written); };
    Listing listing(std::move(setup));
    try {
        listing.run(board);
    } catch (...) {
        result = result_ = listing.numbered();
        listing_written();
        throw;
    }
    result = result_ = listing.numbered();
    listing_written();
    return result_ > 0;
}

}  // namespace

int threads_for(const Figure& figure, int n, int jobs) {
    const auto cells = static_cast<std::uint64_t>(std::max(n, 1)) * static_cast<std::uint64_t>(std::max(n, 1));
    const std::uint64_t per_search = figure.bytes_per_cell * cells + sizeof(Position);
    return static_cast<int>(std::clamp<std::uint64_t>(1 + spread_memory_bytes / per_search, 1,
                                                      static_cast<std::uint64_t>(std::max(jobs, 1))));
}

bool place_figures(const Figure& figure, const PlacingOptions& options) {
    const ProgressKept progress;
    const auto board = std::make_unique<Position>();
    board->reset(SIZE);
    SideTables tables;
    if (figure.prepare != nullptr) {
        const Doing setting_up("setting up the board's tables");
        figure.prepare(tables, SIZE);
    }
    const int jobs = threads_for(figure, SIZE, options.jobs);
    if (options.placements == Placements::count) return count_placements(figure, tables, jobs, options.part, *board);
    return list_placements(figure, tables, jobs, *board);
}

}  // namespace chess
