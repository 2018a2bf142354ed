#include "dialogue/placing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "board/block.h"
#include "board/result.h"
#include "board/state.h"
#include "counting/queens_classes.h"
#include "forecast/forecast.h"
#include "outputs/output.h"
#include "parts/part_label.h"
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

// A lower bound on the results of the walk of `figure`: of placements, or
// of their classes, each of at most eight placements, where it keeps first
// members alone.
double least_results_log10(const Figure& figure) {
    if (figure.least_log10 == nullptr) return -std::numeric_limits<double>::infinity();
    const double placements = figure.least_log10(SIZE, quantity);
    return figure.place == figure.place_first_members ? placements - std::log10(8.0) : placements;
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
    setup.least_results_log10 = least_results_log10(figure);
    adjust(setup);
    return std::optional<Forecast>(std::in_place, setup);
}

// The count's end: its last line, "Placements: N", after a line that says
// which part of which count it is where --part named one, so that the sum
// of the parts can check them.
std::string count_told(const Figure& figure, CountPart part, bool unique, const std::string& placements) {
    std::string told;
    if (part.named) {
        const PartLabel label{part.index, part.count, SIZE, std::string(figure.word), quantity, unique};
        told = label_line(label) + "\n";
    }
    return told + "Placements: " + placements + "\n";
}

// A walk that counts every placement, with no mirror halving it and no
// faster walk of its own, walks first members only, each counted for every
// member of its class: fewer levels, each placement that it reaches tested
// (measured: 26 knights on 8 x 8 in 0.70 s for 0.75 s, 198 knights on
// 20 x 20 in 0.11 s for 0.16 s). The queens' bare walk of half the board
// counts faster than that (10 queens on 12 x 12 in 0.18 s for 0.45 s).
Figure weighed_by_classes(const Figure& figure) {
    if (figure.mirrored || figure.count_walk != nullptr) return figure;
    Figure weighed = figure;
    weighed.place = figure.place_weighed;
    return weighed;
}

// n queens on an n x n board are counted by the board's symmetries, each
// part of the count a share of the edges that the count completes.
bool counted_by_classes(const Figure& figure) {
    return figure.word == "queen" && quantity == SIZE && SIZE >= least_side_by_classes &&
           SIZE <= largest_side_by_classes;
}

bool count_by_classes(const Figure& figure, const SideTables& tables, int jobs, CountPart part, bool unique) {
    const auto forecast = forecast_for(figure, tables, jobs, [&](Forecast::Setup& ahead) {
        ahead.counting = true;
        ahead.results_share = 1.0 / part.count;
        ahead.walk_share = ahead.results_share / 8;  // one placement of about each eight walked
    });
    const QueensCount count = count_queens_by_classes(SIZE, jobs, {part.index, part.count},
                                                      [](std::uint64_t counted) { counted_so_far(counted); });
    const std::uint64_t answer = unique ? count.classes : count.total;
    counted_so_far(answer);
    end_if_asked();
    end_progress();  // before the console's line, on a terminal perhaps the same
    say(count_told(figure, part, unique, std::to_string(answer)));
    return answer > 0 || part.count > 1;
}

// Where a method needs no walk, its count is the answer, all of it in the
// first part. Else the searches count the whole walk, handing its rest on
// to the threads that wait; for a part of a count, the parts the producer
// cuts ahead, pieces the same for any threads, and for a walk that hands
// nothing on pieces enough for every thread. A stop, or memory that runs
// out, finds the count where the searches left it.
bool count_placements(const Figure& figure, const SideTables& tables, int jobs, CountPart part, bool unique,
                      Position& board) {
    if (figure.count != nullptr) {
        const Doing counting("counting without a walk");
        const auto exact = figure.count(SIZE, quantity, jobs);
        end_if_asked();  // a stop ends a method that needs no walk with none counted
        if (exact) {
            say(count_told(figure, part, unique, part.index == 1 ? *exact : std::string("0")));
            return *exact != "0";
        }
    }
    if (counted_by_classes(figure)) {
        return count_by_classes(figure, tables, jobs, part, unique);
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
                   : jobs > 1 && figure.count_walk != nullptr ? 64 * static_cast<std::size_t>(jobs)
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
    say(count_told(figure, part, unique, std::to_string(count.counted())));
    return count.counted() > 0 || part.count > 1;
}

// Where the console is a terminal, a person reads it: each block goes out
// at once, and the blocks found ahead of it are few, so that a stop, which
// brings the console up to the results file, is soon over. The same flow
// control as elsewhere, with the smallest chunks, a few parts open to the
// workers, and the results file at most a chunk ahead of the console.
constexpr std::size_t terminal_window = 4;
constexpr Flow terminal_flow{OrderedWriter::chunk_size(0), 2 * OrderedWriter::chunk_size(0),
                             OrderedWriter::chunk_size(0)};

// A listing spreads over threads only where a part's budget of blocks holds
// many: with larger blocks a part would soon wait, and more threads only
// slow the one the outputs wait for.
constexpr std::size_t largest_spread_block = Listing::file_flow.budget / 16;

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
    setup.aim.results_file = targets.results_file;
    setup.aim.console = targets.console;
    setup.aim.numbered_before = result;
    if (targets.console_is_terminal) {
        setup.window = terminal_window;
        setup.flow = terminal_flow;
        setup.aim.console_lead = terminal_flow.chunk;
        setup.rules.partial_after = {};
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

// One placement of each class of the board's symmetries, its first member:
// the search keeps those alone, and counts them by the walk, which then
// walks no mirror half of its own, where no method counts the classes.
Figure first_members_of(const Figure& figure) {
    Figure first = figure;
    first.place = figure.place_first_members;
    first.count = figure.count_classes;
    first.mirrored = false;
    first.count_walk = nullptr;
    return first;
}

}  // namespace

int threads_for(const Figure& figure, int n, int jobs) {
    const auto cells = static_cast<std::uint64_t>(std::max(n, 1)) * static_cast<std::uint64_t>(std::max(n, 1));
    const std::uint64_t per_search = figure.bytes_per_cell * cells + sizeof(Position);
    return static_cast<int>(std::clamp<std::uint64_t>(1 + spread_memory_bytes / per_search, 1,
                                                      static_cast<std::uint64_t>(std::max(jobs, 1))));
}

bool place_figures(const Figure& figure, const PlacingOptions& options) {
    const Figure searched = options.unique ? first_members_of(figure) : figure;
    const ProgressKept progress;
    const auto board = std::make_unique<Position>();
    board->reset(SIZE);
    SideTables tables;
    if (searched.prepare != nullptr) {
        const Doing setting_up("setting up the board's tables");
        searched.prepare(tables, SIZE);
    }
    const int jobs = threads_for(searched, SIZE, options.jobs);
    if (options.placements == Placements::count)
        return count_placements(options.unique ? searched : weighed_by_classes(figure), tables, jobs, options.part,
                                options.unique, *board);
    return list_placements(searched, tables, jobs, *board);
}

}  // namespace chess
