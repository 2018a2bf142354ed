#include "writer/ordered_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "board/block.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The writers only call write() and poll() and wait: a small stack is room
// enough, and a run under a tight limit on its address space can still
// afford it.
constexpr std::size_t writer_stack_bytes = std::size_t{256} << 10;

// How often a wait looks at the stop, and wakes the writers after one, so
// that a write to a reader that takes nothing gives up.
constexpr std::chrono::milliseconds look_at_stop{100};

// Chunks the sequencer may be ahead of the console: the results file is
// never far ahead of it, as with one writer.
constexpr std::size_t console_backlog = 4;

// What follows a block's number: its newline and the closing separator.
constexpr std::size_t after_number = 1 + equals_line.size() + 1;

int digits_of(std::uint64_t number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

OrderedWriter::~OrderedWriter() {
    if (!started_) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    console_work_.notify_all();
    written_.notify_all();
    backlog_.notify_all();
    ::pthread_join(sequencer_, nullptr);
    ::pthread_join(console_thread_, nullptr);
}

void OrderedWriter::aim_at(Channel* results_file, Channel* console) {
    const std::lock_guard lock(mutex_);
    // What a listing cut short left behind it is dropped.
    for (Segment* segment = head_; segment != nullptr; segment = segment->next)
        for (Chunk* chunk : segment->chunks) release(chunk);
    head_ = nullptr;
    unwritten_.store(0, std::memory_order_relaxed);
    results_file_ = results_file;
    console_ = console;
    failed_.store(false, std::memory_order_relaxed);
    console_gone_.store(false, std::memory_order_relaxed);
    cut_short_.store(false, std::memory_order_relaxed);
    numbered_.store(0, std::memory_order_relaxed);
    made_.store(0, std::memory_order_relaxed);
    segments_.clear();
    free_segments_.clear();
    accounts_.clear();
    free_accounts_.clear();
    ended_ = false;
}

Segment* OrderedWriter::first_segment(std::uint64_t numbered_before) {
    Segment* first = nullptr;
    {
        const std::lock_guard lock(mutex_);
        numbered_.store(numbered_before, std::memory_order_relaxed);
        made_.store(numbered_before, std::memory_order_relaxed);
        first = &new_segment();
        head_ = first;
        first->base.store(numbered_before, std::memory_order_relaxed);
        first->at_head.store(true, std::memory_order_release);
    }
    work_.notify_all();
    return first;
}

// Accounts, like segments, are used again: a listing may hand on parts
// without end.
Account& OrderedWriter::open_account() {
    const std::lock_guard lock(mutex_);
    if (free_accounts_.empty()) return accounts_.emplace_back();
    Account& account = *free_accounts_.back();
    free_accounts_.pop_back();
    account.open = true;
    return account;
}

void OrderedWriter::close_account(Account& account) {
    const std::lock_guard lock(mutex_);
    account.open = false;
    if (account.unwritten == 0) free_accounts_.push_back(&account);
}

// Under the lock.
Segment& OrderedWriter::new_segment() {
    if (free_segments_.empty()) return segments_.emplace_back();
    Segment& segment = *free_segments_.back();
    free_segments_.pop_back();
    return segment;
}

// Under the lock: the head of the order is written and closed; nothing
// refers to it any more.
void OrderedWriter::pass_head() {
    Segment* passed = head_;
    head_ = passed->next;
    passed->next = nullptr;
    passed->closed = passed->complete = false;
    passed->at_head.store(false, std::memory_order_relaxed);
    free_segments_.push_back(passed);
}

Chunk* OrderedWriter::fresh_chunk() {
    Chunk* recycled = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (!free_chunks_.empty()) {
            recycled = free_chunks_.back();
            free_chunks_.pop_back();
        }
    }
    if (recycled != nullptr) {
        if (recycled->capacity < chunk_capacity) {  // shrunk to the blocks it last held
            recycled->bytes = std::make_unique_for_overwrite<char[]>(chunk_capacity);
            recycled->capacity = chunk_capacity;
        }
        return recycled;
    }
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes = std::make_unique_for_overwrite<char[]>(chunk_capacity);  // pages touched only as filled
    chunk->capacity = chunk_capacity;
    chunk->ends.reserve(chunk_capacity / 128);  // a block is more than 128 bytes
    const std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(chunk));
    return chunks_.back().get();
}

void OrderedWriter::give_back(Chunk* chunk) {
    const std::lock_guard lock(mutex_);
    free_chunks_.push_back(chunk);
}

// A chunk a segment ends with may hold only a few blocks: it keeps them in
// memory of their own size, so that many short segments waiting to be
// written take no more than their blocks.
void OrderedWriter::hand_over_end(Segment& segment, Chunk* chunk, bool last) {
    if (chunk->used * 4 <= chunk->capacity) {
        auto bytes = std::make_unique_for_overwrite<char[]>(chunk->used);
        std::memcpy(bytes.get(), chunk->bytes.get(), chunk->used);
        chunk->bytes = std::move(bytes);
        chunk->capacity = chunk->used;
    }
    hand_over(segment, chunk, last);
}

void OrderedWriter::hand_over(Segment& segment, Chunk* chunk, bool last) {
    made_.fetch_add(chunk->ends.size(), std::memory_order_relaxed);
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        chunk->held = chunk->capacity;
        chunk->account->unwritten += chunk->held;
        unwritten_.fetch_add(chunk->held, std::memory_order_relaxed);
        segment.chunks.push_back(chunk);
        wake = started_ && segment.at_head.load(std::memory_order_relaxed);
        // A listing whose blocks fit one chunk is written by write_out(),
        // with no thread started.
        if (!started_ && !cannot_start_ && !last) start_threads();
    }
    if (wake) work_.notify_all();
}

Segment& OrderedWriter::insert_after(Segment& segment) {
    const std::lock_guard lock(mutex_);
    if (!started_ && !cannot_start_) start_threads();
    Segment& inserted = new_segment();
    inserted.next = segment.next;
    segment.next = &inserted;
    return inserted;
}

void OrderedWriter::close(Segment& segment, bool complete) {
    {
        const std::lock_guard lock(mutex_);
        segment.closed = true;
        segment.complete = complete;
    }
    work_.notify_all();
}

void OrderedWriter::wait_for_room(Account& account, RoomWait* wait) {
    std::unique_lock lock(mutex_);
    const auto must_wait = [&] {
        return account.unwritten > search_budget && started_ && !quit_ && !ended_ && !stop_asked();
    };
    if (!must_wait()) return;
    lock.unlock();
    if (wait != nullptr) wait->begin();
    lock.lock();
    while (must_wait()) {
        account.room.wait_for(lock, look_at_stop);
        if (wait == nullptr) continue;
        lock.unlock();
        wait->meanwhile();
        lock.lock();
    }
    lock.unlock();
    if (wait != nullptr) wait->end();
}

void OrderedWriter::start_threads() {
    started_ = start_quiet_thread(sequencer_, &OrderedWriter::sequencer_body, this, writer_stack_bytes);
    if (started_ && !start_quiet_thread(console_thread_, &OrderedWriter::console_body, this, writer_stack_bytes)) {
        // Without its partner the sequencer would wait for ever.
        quit_ = true;
        work_.notify_all();
        ::pthread_join(sequencer_, nullptr);
        quit_ = false;
        started_ = false;
    }
    cannot_start_ = !started_;
    threads_running_.store(started_, std::memory_order_relaxed);
}

// The next chunk in the order, waiting for one while the head segment is
// open; false once the listing has ended (its last segment is passed, or one
// was cut short) or the writer is to quit. Each segment reaching the head
// learns how many blocks come before it.
bool OrderedWriter::next_chunk(std::unique_lock<std::mutex>& lock, Chunk*& chunk) {
    for (;;) {
        if (quit_ || ended_) return false;
        if (head_ != nullptr) {
            Segment& head = *head_;
            if (!head.at_head.load(std::memory_order_relaxed)) {
                head.base.store(numbered_.load(std::memory_order_relaxed), std::memory_order_relaxed);
                head.at_head.store(true, std::memory_order_release);
            }
            if (!head.chunks.empty()) {
                chunk = head.chunks.front();
                head.chunks.pop_front();
                return true;
            }
            if (head.closed && head.complete && head.next != nullptr) {
                pass_head();
                continue;
            }
            if (head.closed) {
                // The end, or a segment cut short: nothing after it may follow.
                ended_ = true;
                if (!head.complete) cut_short_.store(true, std::memory_order_relaxed);
                written_.notify_all();
                for (Account& account : accounts_) account.room.notify_all();  // nothing waits for room now
                return false;
            }
        }
        if (!started_) return false;  // written here, by write_out(): nothing more is coming
        waiting_for_head_.store(true, std::memory_order_relaxed);
        work_.wait(lock);
        waiting_for_head_.store(false, std::memory_order_relaxed);
    }
}

// The chunk's blocks carry the numbers first_number, first_number + 1, ...
// as guessed; they get first, first + 1, ... in place. Where a number has
// other digits than its guess, the chunk is written afresh, once.
void OrderedWriter::put_numbers(Chunk& chunk, std::uint64_t first) {
    if (chunk.first_number == first) return;
    const std::uint64_t guessed = chunk.first_number;
    chunk.first_number = first;
    const std::size_t blocks = chunk.ends.size();
    if (digits_of(guessed) == digits_of(first) && digits_of(guessed + blocks - 1) == digits_of(first + blocks - 1) &&
        digits_of(guessed) == digits_of(guessed + blocks - 1)) {
        const auto width = static_cast<std::size_t>(digits_of(first));
        for (std::size_t i = 0; i < blocks; ++i) {
            char* at = chunk.bytes.get() + chunk.ends[i] - after_number - width;
            std::to_chars(at, at + width, first + i);
        }
        return;
    }
    std::size_t size = chunk.used;
    for (std::size_t i = 0; i < blocks; ++i)
        size = size + static_cast<std::size_t>(digits_of(first + i)) - static_cast<std::size_t>(digits_of(guessed + i));
    auto bytes = std::make_unique_for_overwrite<char[]>(std::max(size, chunk.capacity));
    std::size_t from = 0, to = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t number_at = chunk.ends[i] - after_number - static_cast<std::size_t>(digits_of(guessed + i));
        std::memcpy(bytes.get() + to, chunk.bytes.get() + from, number_at - from);
        to += number_at - from;
        to = static_cast<std::size_t>(std::to_chars(bytes.get() + to, bytes.get() + to + 20, first + i).ptr -
                                      bytes.get());
        std::memcpy(bytes.get() + to, chunk.bytes.get() + chunk.ends[i] - after_number, after_number);
        to += after_number;
        from = chunk.ends[i];
        chunk.ends[i] = to;
    }
    chunk.capacity = std::max(size, chunk.capacity);
    chunk.bytes = std::move(bytes);
    chunk.used = to;
}

void OrderedWriter::write(Channel* target, Chunk& chunk) {
    if (target == nullptr || target->error() != 0) return;
    target->write_pieces({chunk.bytes.get(), chunk.used}, chunk.ends);
    if (target->error() == 0) return;
    failed_.store(true, std::memory_order_relaxed);
    if (target == console_ && target->error() == EPIPE) console_gone_.store(true, std::memory_order_relaxed);
}

// Called with the lock held.
void OrderedWriter::release(Chunk* chunk) {
    Account& account = *chunk->account;
    account.unwritten -= chunk->held;
    unwritten_.fetch_sub(chunk->held, std::memory_order_relaxed);
    account.room.notify_one();
    if (!account.open && account.unwritten == 0) free_accounts_.push_back(&account);
    chunk->used = 0;
    chunk->ends.clear();
    free_chunks_.push_back(chunk);
    backlog_.notify_one();
    if (ended_) written_.notify_all();
}

void OrderedWriter::sequence() {
    unblock_thread_wake();
    std::unique_lock lock(mutex_);
    for (;;) {
        Chunk* chunk = nullptr;
        if (!next_chunk(lock, chunk)) {
            if (quit_) return;
            work_.wait(lock);
            continue;
        }
        lock.unlock();
        put_numbers(*chunk, numbered_.load(std::memory_order_relaxed) + 1);
        write(results_file_, *chunk);
        numbered_.fetch_add(chunk->ends.size(), std::memory_order_relaxed);
        lock.lock();
        while (for_console_.size() >= console_backlog && !quit_) backlog_.wait(lock);
        for_console_.push_back(chunk);
        console_work_.notify_one();
    }
}

void OrderedWriter::write_console() {
    unblock_thread_wake();
    std::unique_lock lock(mutex_);
    for (;;) {
        console_work_.wait(lock, [this] { return quit_ || !for_console_.empty(); });
        if (for_console_.empty()) return;
        Chunk* chunk = for_console_.front();
        for_console_.pop_front();
        console_busy_ = true;
        lock.unlock();
        write(console_, *chunk);
        lock.lock();
        console_busy_ = false;
        release(chunk);
    }
}

// Without the threads, the calling thread writes each chunk to both outputs.
void OrderedWriter::sequence_here() {
    std::unique_lock lock(mutex_);
    Chunk* chunk = nullptr;
    while (next_chunk(lock, chunk)) {
        lock.unlock();
        put_numbers(*chunk, numbered_.load(std::memory_order_relaxed) + 1);
        write(results_file_, *chunk);
        numbered_.fetch_add(chunk->ends.size(), std::memory_order_relaxed);
        write(console_, *chunk);
        lock.lock();
        release(chunk);
    }
    ended_ = true;
}

void OrderedWriter::write_out(void (*while_waiting)()) {
    std::unique_lock lock(mutex_);
    if (!started_) {
        lock.unlock();
        sequence_here();
        return;
    }
    work_.notify_all();
    wait_until_written(lock, while_waiting);
}

void OrderedWriter::wait_until_written(std::unique_lock<std::mutex>& lock, void (*while_waiting)()) {
    while (!(ended_ && for_console_.empty() && !console_busy_)) {
        if (stop_asked()) {
            wake_thread(sequencer_);
            wake_thread(console_thread_);
        }
        written_.wait_for(lock, look_at_stop);
        if (while_waiting == nullptr) continue;
        lock.unlock();
        while_waiting();
        lock.lock();
    }
}

void* OrderedWriter::sequencer_body(void* writer) {
    static_cast<OrderedWriter*>(writer)->sequence();
    return nullptr;
}

void* OrderedWriter::console_body(void* writer) {
    static_cast<OrderedWriter*>(writer)->write_console();
    return nullptr;
}

BlockSink::BlockSink(OrderedWriter& writer, Segment& segment, RoomWait* wait)
    : writer_(writer),
      segment_(&segment),
      account_(writer.open_account()),
      wait_(wait),
      next_number_(segment.at_head.load(std::memory_order_acquire) ? segment.base.load(std::memory_order_relaxed) + 1
                                                                   : writer.guess_next()) {}

BlockSink::~BlockSink() {
    if (!finished_) finish(false);
}

bool BlockSink::report(Position& board) {
    std::string_view text = board.block.numbered(next_number_);
    if (chunk_ == nullptr || chunk_->used + text.size() > chunk_->capacity) {
        next_chunk();
        text = board.block.numbered(next_number_);
    }
    std::memcpy(chunk_->bytes.get() + chunk_->used, text.data(), text.size());
    chunk_->used += text.size();
    chunk_->ends.push_back(chunk_->used);
    ++next_number_;
    ++in_segment_;
    return !writer_.console_gone() && !writer_.cut_short();
}

// The full chunk goes over; the next is taken once the search may keep
// more. A segment at the head knows its numbers: from here on they are
// exact.
void BlockSink::next_chunk() {
    if (chunk_ != nullptr && chunk_->used > 0) {
        writer_.hand_over(*segment_, chunk_, false);
        writer_.wait_for_room(account_, wait_);
        chunk_ = nullptr;
    }
    if (chunk_ == nullptr) chunk_ = writer_.fresh_chunk();
    if (segment_->at_head.load(std::memory_order_acquire))
        next_number_ = segment_->base.load(std::memory_order_relaxed) + in_segment_ + 1;
    chunk_->first_number = next_number_;
    chunk_->account = &account_;
}

Segment& BlockSink::hand_on(bool last) {
    if (!last) resumed_in_.push_back(&writer_.insert_after(*segment_));
    return writer_.insert_after(*segment_);
}

void BlockSink::resume(bool whole) {
    if (chunk_ != nullptr && chunk_->used > 0) {
        writer_.hand_over_end(*segment_, chunk_, false);
        chunk_ = nullptr;
    }
    writer_.close(*segment_, whole);
    segment_ = resumed_in_.back();
    resumed_in_.pop_back();
    in_segment_ = 0;
}

void BlockSink::finish(bool complete) {
    finished_ = true;
    if (chunk_ != nullptr && chunk_->used > 0)
        writer_.hand_over_end(*segment_, chunk_, true);
    else if (chunk_ != nullptr)
        writer_.give_back(chunk_);
    chunk_ = nullptr;
    writer_.close(*segment_, complete);
    // A search cut short may not have come back to the levels it handed on.
    for (Segment* left : resumed_in_) writer_.close(*left, false);
    resumed_in_.clear();
    writer_.close_account(account_);
}

}  // namespace chess
