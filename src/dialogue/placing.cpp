#include "dialogue/placing.h"

#include <cstdint>
#include <memory>
#include <string>

#include "board/result.h"
#include "board/state.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

// Counts and writes nothing: no block is taken for a placement. Tells the
// outputs how far it got once every 4096 placements, which costs nothing
// beside the search and keeps the progress line moving.
class Counter final : public Reporter {
public:
    bool report(Position& /*board*/) override {
        if ((++counted_ & (told_every - 1)) == 0) counted_so_far(counted_);
        return !stop_asked();
    }
    std::uint64_t counted() const { return counted_; }

private:
    static constexpr std::uint64_t told_every = 4096;
    std::uint64_t counted_ = 0;
};

// The progress line is kept for as long as the search runs, however it ends.
struct ProgressKept {
    ProgressKept() { start_progress(); }
    ~ProgressKept() { end_progress(); }
    ProgressKept(const ProgressKept&) = delete;
    ProgressKept& operator=(const ProgressKept&) = delete;
};

// A stop, or memory that runs out, finds the count where the search left it.
void count_placements(SearchCounts (*place)(const Task&), Position& board) {
    Counter counter;
    try {
        place({SIZE, quantity, counter, board});
    } catch (...) {
        counted_so_far(counter.counted());
        throw;
    }
    counted_so_far(counter.counted());
    end_if_asked();
    say("Placements: " + std::to_string(counter.counted()) + "\n");
}

}  // namespace

void place_figures(SearchCounts (*place)(const Task&), Placements placements) {
    const ProgressKept progress;
    const auto board = std::make_unique<Position>();
    board->reset(SIZE);
    if (placements == Placements::count)
        count_placements(place, *board);
    else
        place({SIZE, quantity, results_to_outputs, *board});
}

}  // namespace chess
