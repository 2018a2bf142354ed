// Threads that search, each on a board of its own, started and joined in one
// place.
#pragma once

#include <functional>
#include <vector>

#include <pthread.h>

#include "board/position.h"

namespace chess {

class WorkerPool {
public:
    /// Each body runs on a board of side `side`.
    WorkerPool(int side, std::function<void(Position&)> body);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    /// join().
    ~WorkerPool();

    /// Starts up to `count` more workers, as many as can be made, each
    /// running the body on a board of its own, with every signal blocked:
    /// stop signals stay with the main thread. A worker for whose board
    /// there is no memory does not run the body. Returns how many started.
    /// Outside every lock.
    int start(int count);
    /// Waits for every worker started. Outside every lock.
    void join();
    int started() const { return static_cast<int>(threads_.size()); }

private:
    static void* entry(void* pool);

    int side_;
    std::function<void(Position&)> body_;
    std::vector<pthread_t> threads_;
};

}  // namespace chess
