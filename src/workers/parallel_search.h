// One search of the whole board spread over workers. It starts on the main
// thread, alone, as a search of one thread would; once it has lasted a few
// milliseconds it starts the workers, and from then on a search hands the
// untried rest of its shallowest level on (search/task.h: Splitter)
// whenever a worker waits for work. A part handed on is searched whole by
// the worker that takes it, on its own board, pruning for the full amount,
// and fills its own part of the output, right after everything the search
// that handed it on still reports: the results come in the order of the
// single walk.
//
// At most `jobs` searches walk at once: each holds one of that many slots.
// A search whose blocks wait behind the head of the order gives its slot up
// while it waits, and another thread (started when none is idle, up to
// twice the slots) walks meanwhile, so that the processors keep working on
// what the outputs need next.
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
    /// How long the search of the whole board runs alone before it starts
    /// the workers: a run shorter than this pays nothing for them.
    static constexpr std::chrono::milliseconds lasting{2};

    /// A search of `place` for `amount` figures on boards of side `side`,
    /// at most `jobs` walking at once (the main thread's included), the
    /// results going to `output`, the side's tables shared; the workers
    /// start once it has lasted `starts_after`.
    ParallelSearch(PlaceFigures place, int side, int amount, const SideTables& tables, int jobs, RunOutput& output,
                   std::chrono::milliseconds starts_after = lasting);
    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;
    ~ParallelSearch();

    /// Searches the whole board from the main thread, on `board` (empty, of
    /// the side), the first part of the output being `first`; returns once
    /// every worker is done, with the board empty again. A failure in any
    /// worker (memory run out) ends every search and is thrown here.
    void run(Position& board, Segment* first);

    /// Searches each of `jobs`, whose results are only counted, on the
    /// main thread and every worker from the start.
    void run_jobs(Position& board, std::vector<Job> jobs);

private:
    friend class DonatingSplitter;

    // A search thread's wait for room for its blocks: it gives its slot up
    // meanwhile.
    class SlotWait final : public RoomWait {
    public:
        SlotWait(ParallelSearch& run, bool main_thread) : run_(run), main_thread_(main_thread) {}
        void begin() override { run_.give_slot_up(); }
        void meanwhile() override;
        void end() override { run_.take_slot(main_thread_); }

    private:
        ParallelSearch& run_;
        bool main_thread_;
    };

    void start_workers();
    bool start_worker();
    void end_run();
    bool hand_on(std::vector<int> prefix, KeyRange keys, SearchOutput& output, bool last);
    void work(Position& board, bool main_thread);
    void run_job(Job& job, Position& board, bool main_thread);
    void walk_subtree(Segment* segment, KeyRange keys, Position& board, bool root, bool main_thread);
    bool search(Position& board, KeyRange keys, SearchOutput& output, bool root, bool main_thread);
    void give_slot_up();
    void take_slot(bool main_thread);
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
    std::chrono::milliseconds starts_after_;
    std::chrono::steady_clock::time_point started_at_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    int idle_ = 0;        // workers waiting for a job
    int running_ = 0;     // searches not yet done, the whole board's included
    int free_slots_ = 0;  // of `jobs`, held by none of them
    bool done_ = false;
    std::exception_ptr failure_;
    std::vector<pthread_t> threads_;
    std::atomic<bool> started_{false};
};

}  // namespace chess
