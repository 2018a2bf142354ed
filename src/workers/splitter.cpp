#include "workers/splitter.h"

#include <chrono>
#include <utility>

#include "signals/stop.h"
#include "workers/parallel_search.h"

namespace chess {

DonatingSplitter::DonatingSplitter(ParallelSearch& run, SearchOutput& output, bool root, bool main_thread)
    : Splitter(run.signals_), run_(run), output_(output), root_(root), main_thread_(main_thread) {}

bool DonatingSplitter::taking() const { return run_.output_.room_for_more(output_.at_head()); }

bool DonatingSplitter::hands_on() const { return run_.jobs_ > 1; }

bool DonatingSplitter::take(std::vector<int> prefix, KeyRange keys, bool last) {
    return !stop_asked() && run_.hand_on(std::move(prefix), keys, output_, last);
}

// The search of the whole board starts the workers once it has lasted, and
// keeps the output's progress line moving.
void DonatingSplitter::look(int first, int keys) {
    if (!main_thread_) return;
    run_.output_.tick(first, keys);
    if (root_ && run_.jobs_ > 1 && !run_.started_.load(std::memory_order_relaxed) &&
        std::chrono::steady_clock::now() - run_.started_at_ >= run_.starts_after_)
        run_.start_workers();
}

}  // namespace chess
