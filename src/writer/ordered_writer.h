// Result blocks from the parts of one listing, put out in the order of its
// single walk. Each part fills a stream of its own; the streams stand in the
// listing's order, a new one always right after the part it comes from. A
// search fills chunks of whole blocks without their numbers (a part behind
// the head of the order cannot know how many blocks come before it); the
// sequencer thread takes the streams strictly in order, numbers each chunk's
// blocks as it takes it, writes it to the results file and hands it to the
// console thread, which writes it to the console. One copy of a block
// serves both outputs, and the two are written side by side.
//
// A stream cut short (by a stop, a failure or a console gone) ends the
// output there, so both outputs hold whole blocks 1 to k of the single walk;
// so does the end of both outputs, when neither can take more.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

#include "outputs/channel.h"
#include "writer/clock.h"
#include "writer/stream.h"

namespace chess {

class OrderedWriter {
public:
    /// Where a listing's blocks go, each output or nullptr, and what comes
    /// before them.
    struct Aim {
        Channel* results_file = nullptr;
        Channel* console = nullptr;
        std::uint64_t numbered_before = 0;  // blocks the outputs hold already
        // The bytes the results file may be written ahead of the console:
        // a stop brings the console up to it.
        std::size_t console_lead = std::size_t{1} << 20;
        std::function<void()> on_passed;  // told, with no lock held, when the head moves on
        // Told, perhaps with the writer's lock held, once the searches are to
        // end because of the outputs: the listing cut short there, the
        // console's reader gone, or neither output taking more. It may only
        // note that and wake whoever waits.
        std::function<void()> on_ended;
        const Clock* clock = &steady_clock();  // what its waits are timed on
    };

    /// Starts the writer's threads; where none can start, the searches'
    /// threads write (threaded() is false), and where the console's cannot,
    /// the sequencer writes both outputs.
    explicit OrderedWriter(Aim aim);
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;
    /// end(), if it has not been.
    ~OrderedWriter();

    /// Whether the writer's own threads write; without them only one search
    /// may fill streams, the one at the head.
    bool threaded() const { return threaded_; }

    /// The first stream of the listing, at the head of the order.
    Stream& first() { return *head_; }
    /// A new stream right after `stream` in the order; `count` of them, one
    /// after another.
    Stream& insert_after(Stream& stream) { return *insert_after(stream, 1).front(); }
    std::vector<Stream*> insert_after(Stream& stream, std::size_t count);
    /// The stream right after `stream`, empty and not yet closed, goes: the
    /// search filling `stream` fills its part too.
    void merge_next(Stream& stream);
    /// How many streams the sequencer has passed, written and closed, in
    /// the order; each may be used again once given back.
    std::uint64_t passed() const { return passed_.load(std::memory_order_acquire); }
    void give_back(Stream& passed);

    /// An empty chunk that holds at least `bytes`, of at least `least` where
    /// that is more (std::bad_alloc when there is no memory for one), and
    /// one given back unused.
    Chunk* fresh_chunk(std::size_t bytes, std::size_t least);
    void give_back(Chunk* chunk);
    /// A chunk of the smallest size that holds what `chunk` holds, with its
    /// blocks; `chunk` goes back.
    Chunk* fit(Chunk* chunk);
    /// A chunk of `stream`, full or its last.
    void hand_over(Stream& stream, Chunk* chunk);
    /// The blocks before the next one `stream` hands over, once it is at the
    /// head of the order: what its search numbers its blocks from.
    std::uint64_t numbers_before(Stream& stream);
    /// The search filling `stream` is done with it: `complete` when it
    /// walked its whole part, false when it was cut short.
    void close(Stream& stream, bool complete);

    /// Waits while `stream`, at the head of the order, holds more than
    /// `budget` bytes not yet written; returns at once once the listing has
    /// ended or a stop has come. `meanwhile`, if any, is called a few times
    /// a second while it waits.
    void wait_for_room(Stream& stream, std::size_t budget, const std::function<void()>& meanwhile = {});
    /// Waits until `stream` is at the head of the order, as above.
    void wait_until_head(Stream& stream, const std::function<void()>& meanwhile = {});

    /// Writes out every block up to the end of the listing, or up to the
    /// first stream cut short, and waits until both outputs have them,
    /// calling `while_waiting`, if any, a few times a second. Every stream
    /// must be closed. After a stop, each output's write goes on while its
    /// reader takes bytes.
    void write_out(const std::function<void()>& while_waiting = {});
    /// The threads end and are joined. No lock may be held.
    void end();

    /// True once the listing has ended: its last stream, or one cut short,
    /// has been reached, or neither output can take more.
    bool ended() const { return ended_flag_.load(std::memory_order_acquire); }
    /// True once the sequencer has reached a stream cut short.
    bool cut_short() const { return cut_short_.load(std::memory_order_relaxed); }
    /// True once the console's reader has gone: the listing is to end.
    bool console_gone() const { return console_gone_.load(std::memory_order_relaxed); }
    /// True once neither output takes more: each has failed or is none.
    bool nowhere_left() const { return nowhere_left_.load(std::memory_order_relaxed); }
    /// The number of the last block taken in order so far.
    std::uint64_t numbered() const { return numbered_.load(std::memory_order_relaxed); }
    /// Blocks the searches have found so far, out or held behind the head.
    std::uint64_t found() const { return found_.load(std::memory_order_relaxed); }
    void add_found(std::uint64_t blocks) { found_.fetch_add(blocks, std::memory_order_relaxed); }
    /// How long the sequencer has waited, all told, for the search at the
    /// head of the order to hand over a chunk: what tells whether more
    /// searches would make the listing faster.
    std::chrono::nanoseconds waited_for_searches() const;
    /// How long the wait for the search at the head going on now has
    /// lasted; zero while the sequencer is not waiting for it.
    std::chrono::nanoseconds waiting_for_searches() const;

    /// Whole blocks to a chunk: chunks come in a few sizes, doubling from
    /// the smallest; one larger still is made for a block that large.
    static constexpr std::size_t chunk_sizes = 5;
    static constexpr std::size_t chunk_size(std::size_t size) { return std::size_t{1} << (14 + size); }
    static constexpr std::size_t largest_chunk = std::size_t{1} << (14 + chunk_sizes - 1);

private:
    void start_threads();
    void sequence();
    void write_console();
    bool next_chunk(std::unique_lock<std::mutex>& lock, Chunk*& chunk);
    void end_listing(bool cut);
    void searches_end();
    void write(Channel* target, Chunk& chunk);
    void number_and_write_results(Chunk& chunk);
    void release(Chunk* chunk);
    void keep_for_later(Chunk* chunk);
    Chunk* bare_chunk();
    void lend_bytes_back(Chunk& chunk);
    Stream& new_stream_after(Stream& stream);
    void pass_head();
    void write_here(std::unique_lock<std::mutex>& lock);
    void tell_passed(std::unique_lock<std::mutex>& lock);
    void wait_while(Stream& stream, const std::function<bool()>& must_wait, const std::function<void()>& meanwhile);
    void wake_every_stream();
    void wake_console();
    template <void (OrderedWriter::*body)()>
    static void* thread_body(void* writer);

    Aim aim_;
    std::atomic<bool> ended_flag_{false};
    std::atomic<bool> cut_short_{false};
    std::atomic<bool> console_gone_{false};
    std::atomic<bool> nowhere_left_{false};
    std::atomic<std::uint64_t> numbered_{0};
    std::atomic<std::uint64_t> found_{0};
    std::atomic<std::int64_t> waited_ns_{0};
    std::atomic<std::int64_t> waiting_since_{0};  // of the wait going on now, on the clock, plus 1; 0: none
    std::atomic<std::uint64_t> passed_{0};
    std::atomic<bool> results_failed_{false};
    std::atomic<bool> console_failed_{false};

    std::mutex mutex_;
    std::condition_variable work_;          // the sequencer has something to do
    std::condition_variable console_work_;  // the console thread has something to do
    std::condition_variable console_room_;  // the console thread has taken a chunk
    std::condition_variable changed_;       // the listing ended, or a chunk is written after it
    std::deque<Stream> streams_;            // every stream made
    std::vector<Stream*> free_streams_;     // passed and given back: to be used again
    Stream* head_ = nullptr;                // the first not yet passed, in the order of the walk
    std::deque<Chunk*> for_console_;
    std::size_t console_queued_ = 0;  // the bytes of those, and of the one the console writes
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::array<std::vector<Chunk*>, chunk_sizes> free_chunks_;  // by size
    std::vector<Chunk*> bare_chunks_;                           // with no bytes: to be given some
    // For the chunks numbered here, by size: as many as are on their way at once.
    std::array<std::vector<std::string>, chunk_sizes> spare_texts_;
    bool ended_ = false;
    bool quit_ = false;
    bool console_busy_ = false;
    bool console_waiting_ = false;  // the console's thread waits for chunks
    bool passed_untold_ = false;    // a head has passed that on_passed has not been told of
    std::size_t taken_untold_ = 0;  // bytes the sequencer has taken since it last told
    bool threaded_ = false;
    bool console_threaded_ = false;
    bool joined_ = false;
    pthread_t sequencer_{};
    pthread_t console_thread_{};
};

}  // namespace chess
