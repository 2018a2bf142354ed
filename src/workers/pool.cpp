/*
 * Runs one shared body on several threads, each of which allocates and resets its own board, and
 * keeps their handles until join() has waited for them.
 */
#include "workers/pool.h"

#include <memory>
#include <new>

#include "signals/stop.h"

namespace chess {

namespace {

// A worker's own call stack: its search keeps its levels on the heap.
constexpr std::size_t worker_stack_bytes = std::size_t{512} << 10;

}  // namespace

WorkerPool::WorkerPool(int side, std::function<void(Position&)> body) : side_(side), body_(std::move(body)) {}

WorkerPool::~WorkerPool() { join(); }

int WorkerPool::start(int count) {
    int started = 0;
    for (pthread_t thread{}; started < count; ++started) {
        // The first failure ends the loop: asked for 8 with the sixth failing, it returns 5.
        if (!start_quiet_thread(thread, &WorkerPool::entry, this, worker_stack_bytes)) break;
        threads_.push_back(thread);
    }
    return started;
}

void WorkerPool::join() {
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
    threads_.clear();
}

void* WorkerPool::entry(void* pool) {
    auto& self = *static_cast<WorkerPool*>(pool);
    std::unique_ptr<Position> board;
    // An exception leaving a thread's entry function would terminate the process, so a failed
    // allocation ends just this worker.
    try {
        board = std::make_unique<Position>();
        board->reset(self.side_);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    self.body_(*board);
    return nullptr;
}

}  // namespace chess
