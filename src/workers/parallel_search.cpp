#include "workers/parallel_search.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "signals/stop.h"
#include "workers/splitter.h"

namespace chess {

namespace {

// A worker's own call stack: its search keeps its levels on the heap.
constexpr std::size_t worker_stack_bytes = std::size_t{512} << 10;

// How often a waiting thread looks again: whether the output has room for
// another search, whether a stop has come, and (the main thread) to keep
// the progress line moving.
constexpr std::chrono::milliseconds look_again{2};

}  // namespace

ParallelSearch::ParallelSearch(PlaceFigures place, int side, int amount, const SideTables& tables, int jobs,
                               RunOutput& output, std::chrono::milliseconds starts_after)
    : place_(place),
      side_(side),
      amount_(amount),
      tables_(tables),
      jobs_(std::max(jobs, 1)),
      output_(output),
      starts_after_(starts_after) {}

ParallelSearch::~ParallelSearch() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
        signals_.abandoned.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void ParallelSearch::run(Position& board, Segment* first) {
    started_at_ = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        running_ = 1;
        free_slots_ = jobs_ - 1;  // the whole board's search holds one
    }
    if (jobs_ > 1 && starts_after_.count() == 0) start_workers();
    walk_subtree(first, {}, board, true, true);
    {
        const std::lock_guard lock(mutex_);
        --running_;
        ++free_slots_;
    }
    if (started_.load(std::memory_order_relaxed)) work(board, true);
    end_run();
}

void ParallelSearch::run_jobs(Position& board, std::vector<Job> jobs) {
    started_at_ = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        free_slots_ = jobs_;
        for (Job& job : jobs) queue_.push_back(std::move(job));
    }
    if (jobs_ > 1 && queue_.size() > 1) start_workers();
    work(board, true);
    end_run();
}

// Every worker is told the run is over and joined; a failure in any of
// them is thrown here.
void ParallelSearch::end_run() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
    threads_.clear();
    if (failure_) std::rethrow_exception(failure_);
}

// Walks the part of the figures standing on `board` that `keys` leaves;
// true when it was walked whole (no stop, failure or end of the output cut
// it short).
// On one thread the splitter hands nothing on (no worker ever waits), but
// keeps the progress line moving.
bool ParallelSearch::search(Position& board, KeyRange keys, SearchOutput& output, bool root, bool main_thread) {
    DonatingSplitter splitter(*this, output, root, main_thread);
    place_({side_, amount_, output.reporter(), board, &tables_, &splitter, keys});
    return !stop_asked() && !ended() && !output_.ending();
}

bool ParallelSearch::ended() const { return signals_.abandoned.load(std::memory_order_relaxed); }

// The workers block every signal: stop signals stay with the main thread.
// Fewer start where no more threads can be made.
void ParallelSearch::start_workers() {
    const std::lock_guard lock(mutex_);
    started_.store(true, std::memory_order_relaxed);
    for (int i = 1; i < jobs_ && start_worker(); ++i) {}
    update_wanted();
}

// Under the lock.
bool ParallelSearch::start_worker() {
    pthread_t thread{};
    if (!start_quiet_thread(thread, &ParallelSearch::worker_entry, this, worker_stack_bytes)) return false;
    threads_.push_back(thread);
    return true;
}

void* ParallelSearch::worker_entry(void* run) {
    static_cast<ParallelSearch*>(run)->worker_body();
    return nullptr;
}

// Each worker owns its board. A worker for whose board there is no memory
// does not start: the run goes on with fewer.
void ParallelSearch::worker_body() {
    std::unique_ptr<Position> board;
    try {
        board = std::make_unique<Position>();
        board->reset(side_);
    } catch (const std::bad_alloc&) {
        return;
    }
    work(*board, false);
}

// Takes jobs until the run is done: every search has ended and no job
// waits. A job is walked in a free slot.
void ParallelSearch::work(Position& board, bool main_thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty() && free_slots_ > 0) {
            Job job = std::move(queue_.front());
            queue_.pop_front();
            --free_slots_;
            ++running_;
            update_wanted();
            lock.unlock();
            run_job(job, board, main_thread);
            lock.lock();
            ++free_slots_;
            --running_;
            update_wanted();
            changed_.notify_all();
            continue;
        }
        if (done_ || (main_thread && running_ == 0 && queue_.empty())) break;
        ++idle_;
        update_wanted();
        changed_.wait_for(lock, look_again);
        --idle_;
        update_wanted();
        if (main_thread) {
            lock.unlock();
            output_.tick();
            lock.lock();
        }
    }
}

// After a stop or a failure a job is not walked at all: its part of the
// output ends there.
void ParallelSearch::run_job(Job& job, Position& board, bool main_thread) {
    if (stop_asked() || ended() || output_.ending()) {
        output_.leave_unwalked(job.segment);
        return;
    }
    for (const int cell : job.prefix) board.place(cell / side_, cell % side_);
    walk_subtree(job.segment, job.keys, board, false, main_thread);
    for (const int cell : job.prefix) board.remove(cell / side_, cell % side_);
}

// The part of the figures standing on `board`, into `segment`. A failure
// (memory run out) ends the run, with the board emptied of what the search
// left on it.
void ParallelSearch::walk_subtree(Segment* segment, KeyRange keys, Position& board, bool root, bool main_thread) {
    SlotWait slot(*this, main_thread);
    std::unique_ptr<SearchOutput> output;
    try {
        output = output_.open(segment, &slot);
    } catch (...) {
        fail(std::current_exception());
        output_.leave_unwalked(segment);
        return;
    }
    bool complete = false;
    try {
        complete = search(board, keys, *output, root, main_thread);
    } catch (...) {
        board.reset(side_);
        fail(std::current_exception());
    }
    output->finish(complete);
}

// Another thread may walk in the slot meanwhile: one that waits for work,
// or one started for it.
void ParallelSearch::give_slot_up() {
    {
        const std::lock_guard lock(mutex_);
        ++free_slots_;
        if (started_.load(std::memory_order_relaxed) && idle_ == 0 && static_cast<int>(threads_.size()) < 2 * jobs_ - 1)
            start_worker();
        update_wanted();
    }
    changed_.notify_all();
}

// Back from the wait, a search waits for a slot, unless a stop or a failure
// ends it anyway.
void ParallelSearch::take_slot(bool main_thread) {
    std::unique_lock lock(mutex_);
    while (free_slots_ <= 0 && !stop_asked() && !ended()) {
        changed_.wait_for(lock, look_again);
        if (!main_thread) continue;
        lock.unlock();
        output_.tick();
        lock.lock();
    }
    --free_slots_;
    update_wanted();
}

void ParallelSearch::SlotWait::meanwhile() {
    if (main_thread_) run_.output_.tick();
}

// The first failure is kept for the main thread; every search ends.
void ParallelSearch::fail(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    signals_.abandoned.store(true, std::memory_order_relaxed);
    update_wanted();
}

// Under the lock: the workers that wait, with a slot to walk in and nothing
// handed to them yet.
void ParallelSearch::update_wanted() {
    const int waiting = std::min(idle_, free_slots_) - static_cast<int>(queue_.size());
    signals_.wanted.store(waiting > 0 && !ended() && !stop_asked() ? waiting : 0, std::memory_order_relaxed);
}

// Every job queued has a worker waiting for it, so that none waits for a
// worker to be free: a job at the head of the order is always walked.
bool ParallelSearch::hand_on(std::vector<int> prefix, KeyRange keys, SearchOutput& output, bool last) {
    {
        const std::lock_guard lock(mutex_);
        update_wanted();
        if (signals_.wanted.load(std::memory_order_relaxed) == 0 || !output_.room_for_more(output.at_head()))
            return false;
        queue_.push_back({std::move(prefix), keys, output.hand_on(last)});
        update_wanted();
    }
    changed_.notify_all();
    return true;
}

}  // namespace chess
