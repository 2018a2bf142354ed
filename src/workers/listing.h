// One listing, its blocks in the order of its single walk, spread over the
// threads that pay. The walk is a sequence of parts in the output order: at
// first one, the whole walk, which the main thread walks as a single thread
// would. Once the outputs have waited for it long enough to show that the
// search is what they wait for, a worker starts, and then as many again at
// each step that made the search faster; from then on a worker
// that finds nothing to take asks the part at the head of the order for the
// rest of its work, which becomes a part right after it; and a part behind
// the head that has filled its budget of blocks ends after its last one,
// the rest of its walk becoming a part right after it. A window of the
// parts nearest the head is open to the workers, so the blocks held back
// stay bounded; the head is always in it and always taken, so nothing waits
// on a part that no one can take. One ordered writer takes the parts'
// blocks strictly in sequence.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "workers/block_sink.h"
#include "workers/part.h"
#include "workers/policy.h"
#include "workers/pool.h"
#include "writer/ordered_writer.h"

namespace chess {

class Listing {
public:
    struct Setup {
        PartsOf parts;                // the walk
        int jobs = 1;                 // threads that search at most, the main one included
        std::size_t window = 0;       // parts open to the workers; 0: twice the threads, and 12
        Flow flow = file_flow;        // what the streams hold
        std::size_t block_bytes = 0;  // of one result block
        // What a part costs its worker to set up for each figure of its
        // sequence, in search levels: a part handed on whose figures would
        // cost more than its blocks are worth is not made.
        std::uint64_t set_up_levels = 0;
        OrderedWriter::Aim aim;  // where the blocks go
        // When workers start and a partial chunk goes out (its jobs are
        // those above), on the clock of the writer's aim.
        ListingPolicy::Rules rules;
        // On the main thread now and then: the blocks written so far.
        std::function<void(std::uint64_t)> tick;
    };

    /// Starts the writer's threads.
    explicit Listing(Setup setup);
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    /// Ends every thread.
    ~Listing();

    /// Walks the listing on the calling thread, the main one, with `board`
    /// (empty, of the side), and on the workers; returns once every block
    /// found is written, or the listing is cut short, with every thread
    /// ended. A failure in any thread (memory run out) ends every search
    /// and is thrown here once the blocks before it are written.
    void run(Position& board);

    /// The blocks written in order, all told.
    std::uint64_t numbered() const { return writer_.numbered(); }
    /// Whether the console's reader went away.
    bool console_gone() const { return writer_.console_gone(); }

    /// The streams' sizes where the console takes blocks as fast as it can:
    /// the largest chunks, a head that waits once a mebibyte is unwritten,
    /// parts behind it of a quarter of that.
    static constexpr Flow file_flow{OrderedWriter::largest_chunk, std::size_t{1} << 20, std::size_t{1} << 18};

private:
    struct Slot;
    using Slots = std::list<Slot>;
    struct Slot {
        Slot(Part p, Stream* s) : part(std::move(p)), stream(s) {}
        Part part;
        Stream* stream;
        enum class State { waiting, walking, done } state = State::waiting;
        Slots::iterator self;      // where it stands in the order
        std::size_t held = 0;      // once done: the bytes of its blocks, until written
        bool helps_first = false;  // handed on by the part the outputs waited for
        bool nearest = false;      // the first of the parts handed on at once: the rest of the deepest level
    };
    class PartSplitter;

    void work(Position& board, bool main_thread);
    Slots::iterator next_to_take();
    Slot* take_part(bool main_thread);
    Slot* walk(Slot& slot, Position& board, bool main_thread);
    void hand_on(Slot& slot, std::vector<Part> rest);
    bool take_next_into(Slot& slot);
    bool ends_over_budget(const Part& part) const;
    bool ending() const;
    bool before_first_block() const;
    void fail(std::exception_ptr failure);
    void tick();
    void tell_written() const;
    void refresh();
    void forget_passed();
    static constexpr int every_thread = std::numeric_limits<int>::max();
    void ring(int threads);
    void wait_for_bell(std::uint64_t rung, std::chrono::milliseconds longest);

    Setup setup_;
    std::size_t window_bytes_ = 0;  // what the parts taken may hold, for the threads started
    std::size_t most_held_ = 0;     // ... and with the parts that help the head
    SplitSignals signals_;
    std::mutex mutex_;
    Slots slots_;                      // from the oldest not yet given back to the writer, in order
    Slots::iterator first_open_;       // the first of them not walked whole: all before it are
    std::uint64_t popped_ = 0;         // slots given back, as the writer passed their streams
    std::size_t held_ = 0;             // what the parts taken hold: their blocks, or a budget while walked
    int idle_ = 0;                     // threads waiting for a part
    std::size_t nearest_waiting_ = 0;  // parts nearest the one that handed them on, not yet taken
    std::atomic<const Slot*> first_walked_{nullptr};  // the part the outputs wait for, while walked
    std::atomic<bool> room_{true};                    // the window has room for one more part
    std::exception_ptr failure_;
    ListingPolicy policy_;  // on the main thread, but for the partial chunks' rule
    // The workers that may walk parts at once (under the lock): all of
    // them, until a step of growth has made the listing slower.
    int workers_walking_ = 0;
    int workers_allowed_ = std::numeric_limits<int>::max();
    void start_workers(int count);
    void size_window(int threads);
    std::mutex bell_;
    std::condition_variable bell_rung_;   // a part may be there to take, or the listing has ended
    std::atomic<std::uint64_t> rung_{0};  // times it has rung
    std::atomic<int> at_bell_{0};         // threads that wait on it
    OrderedWriter writer_;
    WorkerPool workers_;
};

}  // namespace chess
