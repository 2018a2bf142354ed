// One count spread over threads, its parts in any order. As a listing's, the
// whole walk is at first one part, on the main thread, and a worker that
// finds none left asks any search still walking for the rest of its work.
// A share of a count, which must be the same on every machine, and a walk
// that hands nothing on take parts cut ahead instead, by the producer on
// the main thread. Nothing is written: the parts' counts add up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "workers/part.h"
#include "workers/pool.h"

namespace chess {

class CountRun {
public:
    struct Setup {
        PartsOf parts;  // the walk, whose search cuts it and hands its rest on
        // A walk that counts faster, handing nothing on; nullptr: the search.
        SearchCounts (*count_walk)(const Task& task) = nullptr;
        int jobs = 1;             // threads that count at most, the main one included
        std::uint64_t scale = 1;  // each placement found stands for this many
        std::size_t enough = 0;   // parts the producer cuts at least; 0: no producer, the whole walk is one
        // The parts of this count among those cut ahead (or the whole walk),
        // from each one and its place in the search's order: all of it, a
        // share, or halves.
        std::function<std::vector<Part>(Part, std::size_t)> share;
        // On the main thread now and then: placements counted so far.
        std::function<void(std::uint64_t)> tick;
    };

    explicit CountRun(Setup setup);
    CountRun(const CountRun&) = delete;
    CountRun& operator=(const CountRun&) = delete;
    /// Ends every thread.
    ~CountRun();

    /// Counts on the calling thread, the main one, with `board` (empty, of
    /// the side), and on the workers; returns with every thread ended. A
    /// failure in any thread ends every search and is thrown here.
    void run(Position& board);

    /// The placements counted so far; all of them once run() has returned
    /// but for a stop.
    std::uint64_t counted() const { return counted_.load(std::memory_order_relaxed) * setup_.scale; }

    /// A search adds its count this often, so that the sum so far moves.
    static constexpr std::uint64_t added_every = 4096;

private:
    class CountSplitter;
    class Counter;

    void produce(Position& board);
    void take(Part part);
    void work(Position& board, bool main_thread);
    void walk(const Part& part, Position& board, bool main_thread);
    bool hand_on(std::vector<Part> rest);
    bool ending() const;
    void fail(std::exception_ptr failure);
    void update_wanted();
    Position& own_board();

    Setup setup_;
    SplitSignals signals_;
    std::atomic<std::uint64_t> counted_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Part> parts_;  // cut or handed on, not yet taken
    int walking_ = 0;
    int idle_ = 0;
    bool produced_ = false;  // the producer has cut all it will
    std::exception_ptr failure_;
    PartsOf counted_by_;                   // the walk, with the walk that counts
    std::unique_ptr<Position> own_board_;  // the main thread's, beside the producer's
    WorkerPool workers_;
};

}  // namespace chess
