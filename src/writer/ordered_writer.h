// Result blocks from the searches of one listing, put out in the order of a
// single walk. The output is a list of segments in that order: the blocks a
// search found up to a subtree it handed on, then that subtree (filled by
// the worker that took it), then the blocks the search found after it, and
// so on. A search fills chunks of whole blocks, numbered as it guesses (it
// cannot know how many blocks the subtrees before it hold); the sequencer
// thread takes the chunks in the segments' order, puts the right numbers in,
// in place, writes each chunk to the results file and hands it on to the
// console thread, which writes it to the console. One copy of a block
// serves both outputs, and the two write side by side.
//
// Memory stays bounded however uneven the subtrees are: a search whose
// blocks wait behind others keeps at most search_budget bytes of them, then
// waits (segment.h); only the search at the head of the order streams
// without bound. A segment cut short (by a stop, a failure or a console
// gone) ends the output there, so both outputs hold whole blocks 1 to k of
// the single walk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "board/reporter.h"
#include "outputs/channel.h"
#include "writer/segment.h"

namespace chess {

/// What a search does while its blocks wait for room
/// (OrderedWriter::wait_for_room()).
class RoomWait {
public:
    virtual ~RoomWait() = default;
    /// It starts waiting.
    virtual void begin() = 0;
    /// A few times a second while it waits.
    virtual void meanwhile() = 0;
    /// It has room again, and may wait itself before it goes on.
    virtual void end() = 0;
};

class OrderedWriter {
public:
    OrderedWriter() = default;
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;
    ~OrderedWriter();

    /// Where the blocks of the next listing go, each output or nullptr;
    /// only while nothing is on its way (after write_out()). Forgets the
    /// last listing's segments.
    void aim_at(Channel* results_file, Channel* console);

    /// The first segment of the listing, at the head of the order from the
    /// start: its first block is number `numbered_before` + 1.
    Segment* first_segment(std::uint64_t numbered_before);

    /// Writes out every block up to the end of the listing, or up to the
    /// first segment cut short, and waits until both outputs have them,
    /// calling `while_waiting`, if any, a few times a second. Every segment
    /// must be closed. After a stop, each output's write goes on while its
    /// reader takes bytes.
    void write_out(void (*while_waiting)() = nullptr);

    /// True once a write to either output has failed (its channel tells why,
    /// after write_out()).
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    /// True once the console's reader has gone: the listing is to end.
    bool console_gone() const { return console_gone_.load(std::memory_order_relaxed); }
    /// True once the sequencer has reached a segment cut short: nothing
    /// reported from here on goes out.
    bool cut_short() const { return cut_short_.load(std::memory_order_relaxed); }
    /// The number of the last block taken in order so far.
    std::uint64_t numbered() const { return numbered_.load(std::memory_order_relaxed); }
    /// Bytes of chunks handed over and not yet written to both outputs.
    std::size_t unwritten() const { return unwritten_.load(std::memory_order_relaxed); }
    /// True while the outputs wait for the searches: no block has been
    /// handed to the writer's threads yet, or the sequencer waits for the
    /// search at the head of the order.
    bool waiting_for_searches() const {
        return !threads_running_.load(std::memory_order_relaxed) || waiting_for_head_.load(std::memory_order_relaxed);
    }

    /// A chunk of `segment`, from the search filling it: a full one, or its
    /// `last`.
    void hand_over(Segment& segment, Chunk* chunk, bool last);
    /// The same, for the last chunk of `segment`.
    void hand_over_end(Segment& segment, Chunk* chunk, bool last);
    /// An empty chunk to fill (std::bad_alloc when there is no memory for
    /// one), and one given back unused.
    Chunk* fresh_chunk();
    void give_back(Chunk* chunk);
    /// A new segment right after `segment` in the order.
    Segment& insert_after(Segment& segment);
    /// The search filling `segment` is done with it: `complete` when it
    /// walked its whole part, false when it was cut short.
    void close(Segment& segment, bool complete);
    /// Waits while the search of `account` holds chunks of more than
    /// search_budget bytes not yet written: at the head of the order until
    /// the outputs take them, behind it until it gets there. Returns at once
    /// after a stop or once the listing is cut short; `wait`, if any, is told
    /// how the wait goes.
    void wait_for_room(Account& account, RoomWait* wait);
    /// An account for a new search's bytes, and its search done with it.
    Account& open_account();
    void close_account(Account& account);

    /// A guess at the number of the next block a new segment gets.
    std::uint64_t guess_next() const { return made_.load(std::memory_order_relaxed) + 1; }

    /// Whole blocks to a buffer: larger than a channel's, as each hand-over
    /// may wake a thread.
    static constexpr std::size_t chunk_capacity = std::size_t{1} << 18;
    /// What a search may keep unwritten.
    static constexpr std::size_t search_budget = std::size_t{3} << 18;

private:
    void start_threads();
    void sequence();
    void write_console();
    bool next_chunk(std::unique_lock<std::mutex>& lock, Chunk*& chunk);
    void put_numbers(Chunk& chunk, std::uint64_t first);
    void write(Channel* target, Chunk& chunk);
    void release(Chunk* chunk);
    Segment& new_segment();
    void pass_head();
    void sequence_here();
    void wait_until_written(std::unique_lock<std::mutex>& lock, void (*while_waiting)());
    static void* sequencer_body(void* writer);
    static void* console_body(void* writer);

    Channel* results_file_ = nullptr;
    Channel* console_ = nullptr;
    std::atomic<bool> failed_{false};
    std::atomic<bool> console_gone_{false};
    std::atomic<bool> cut_short_{false};
    std::atomic<std::uint64_t> numbered_{0};
    std::atomic<std::uint64_t> made_{0};  // blocks handed over by every search
    std::atomic<std::size_t> unwritten_{0};
    std::atomic<bool> waiting_for_head_{false};
    std::atomic<bool> threads_running_{false};

    std::mutex mutex_;
    std::condition_variable work_;          // the sequencer has something to do
    std::condition_variable console_work_;  // the console thread has something to do
    std::condition_variable written_;       // the end of the listing has gone out
    std::condition_variable backlog_;       // the console thread has taken a chunk
    std::deque<Segment> segments_;          // every segment made, in the order made
    std::vector<Segment*> free_segments_;   // written, or never used: to be used again
    Segment* head_ = nullptr;               // the first not yet written, in the order of the walk
    std::deque<Account> accounts_;
    std::vector<Account*> free_accounts_;  // of searches done whose chunks are written
    std::deque<Chunk*> for_console_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<Chunk*> free_chunks_;
    bool ended_ = false;  // the sequencer has reached the end, or a segment cut short
    bool quit_ = false;
    bool started_ = false;
    bool cannot_start_ = false;
    bool console_busy_ = false;
    pthread_t sequencer_{};
    pthread_t console_thread_{};
};

/// One search's blocks into its segments: a reporter that numbers each
/// block as it guesses and copies it into its chunk.
class BlockSink final : public Reporter {
public:
    /// Into `segment`; `wait`, if any, is told how each wait for room goes.
    BlockSink(OrderedWriter& writer, Segment& segment, RoomWait* wait = nullptr);
    BlockSink(const BlockSink&) = delete;
    BlockSink& operator=(const BlockSink&) = delete;
    ~BlockSink() override;

    bool report(Position& board) override;

    /// The segment for a part of the search's work handed on, right after
    /// the blocks reported so far. Unless `last`, the search's own blocks
    /// after that part go to a segment after it, from resume() on; such
    /// parts nest, the last handed on being the first resumed after. The
    /// segment left is closed, `whole` when the search walked all it owed
    /// to it, not when it is cut short on its way out.
    Segment& hand_on(bool last);
    void resume(bool whole);

    /// Whether the segment being filled is at the head of the order.
    bool at_head() const { return segment_->at_head.load(std::memory_order_relaxed); }

    /// No more blocks: the last chunk goes over and the segment is closed,
    /// `complete` when the search walked its whole part.
    void finish(bool complete);

private:
    void next_chunk();

    OrderedWriter& writer_;
    Segment* segment_;
    Account& account_;
    RoomWait* wait_;
    Chunk* chunk_ = nullptr;
    std::uint64_t next_number_;
    std::uint64_t in_segment_ = 0;      // blocks put into the segment so far
    std::vector<Segment*> resumed_in_;  // where the blocks after each part handed on go, the next last
    bool finished_ = false;
};

}  // namespace chess
