// One search of the whole board spread over workers. It starts on the main
// thread, alone, as a search of one thread would; once it has lasted a few
// milliseconds it starts the workers, and from then on each search hands a
// subtree on (search/task.h: Splitter) whenever a worker waits for one. A
// subtree handed on is searched whole by the worker that takes it, on its
// own board, pruning for the full amount, and fills its own part of the
// output in its place, so that the results come in the order of the single
// walk; the search that handed it on goes on after it.
//
// Which subtrees go: at first only those of the figure a search places
// first, the largest; while workers wait and none of those comes, ever
// deeper ones, so that a search deep in one large subtree still shares it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include <pthread.h>

#include "search/task.h"
#include "workers/work.h"

namespace chess {

/// A kind's search: every placement that extends the figures standing.
using PlaceFigures = SearchCounts (*)(const Task&);

class ParallelSearch {
public:
    /// A search of `place` for `amount` figures on boards of side `side`,
    /// on up to `jobs` threads (the main one included), the results going
    /// to `output`, the side's tables shared.
    ParallelSearch(PlaceFigures place, int side, int amount, const SideTables& tables, int jobs, RunOutput& output);
    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;
    ~ParallelSearch();

    /// Searches the whole board from the main thread, on `board` (empty, of
    /// the side), the first part of the output being `first`; returns once
    /// every worker is done, with the board empty again. A failure in any
    /// worker (memory run out) ends every search and is thrown here.
    void run(Position& board, Segment* first);

    /// Whether the run started any worker.
    bool spread() const { return started_; }

    /// How long the search of the whole board runs alone before it starts
    /// the workers: a run shorter than this pays nothing for them.
    static constexpr std::chrono::milliseconds lasting{2};

private:
    friend class DonatingSplitter;

    void start_workers();
    bool hand_on(std::vector<int> prefix, KeyRange keys, SearchOutput& output);
    void work(Position& board, bool main_thread);
    void run_job(Job& job, Position& board, bool main_thread);
    void walk_subtree(Segment* segment, KeyRange keys, Position& board, bool root, bool main_thread);
    bool search(Position& board, KeyRange keys, SearchOutput& output, bool root);
    void fail(std::exception_ptr failure);
    void update_wanted();
    bool ended() const;
    void worker_body();
    static void* worker_entry(void* run);

    PlaceFigures place_;
    int side_, amount_;
    const SideTables& tables_;
    int jobs_;
    RunOutput& output_;
    SplitSignals signals_;
    std::chrono::steady_clock::time_point started_at_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    int idle_ = 0;     // workers waiting for a job
    int running_ = 0;  // searches walking, the whole board's included
    bool done_ = false;
    std::exception_ptr failure_;
    std::vector<pthread_t> threads_;
    std::atomic<bool> started_{false};
};

}  // namespace chess
