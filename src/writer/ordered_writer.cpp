#include "writer/ordered_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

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

// The chunk's blocks numbered `first`, `first` + 1, ... (as they are, if
// numbered): what both outputs write of it (Chunk::text), its own bytes left
// as they are. The blocks are copied once, each followed by its number and
// closing line, into a text of the chunk's that both outputs then write
// whole: a copy costs the writer less than writing each block's two pieces
// apart, twice.
void number_blocks(Chunk& chunk, std::uint64_t first) {
    const std::size_t blocks = chunk.ends.size();
    if (chunk.numbered) {
        chunk.piece_ends = chunk.ends;
        chunk.text = {chunk.bytes.get(), chunk.used};
        return;
    }
    chunk.piece_ends.resize(blocks);
    chunk.tails.resize(chunk.used + blocks * (20 + after_number.size()));
    char* out = chunk.tails.data();
    std::size_t from = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        out = std::copy(chunk.bytes.get() + from, chunk.bytes.get() + chunk.ends[i], out);
        out = std::to_chars(out, out + 20, first + i).ptr;
        out = std::copy(after_number.begin(), after_number.end(), out);
        chunk.piece_ends[i] = static_cast<std::size_t>(out - chunk.tails.data());
        from = chunk.ends[i];
    }
    chunk.text = {chunk.tails.data(), static_cast<std::size_t>(out - chunk.tails.data())};
}

bool writable(const std::atomic<bool>& failed) { return !failed.load(std::memory_order_relaxed); }

// The size a chunk of `size` bytes is kept with: the largest it reaches.
std::size_t kept_size(std::size_t size) {
    std::size_t kept = 0;
    while (kept + 1 < OrderedWriter::chunk_sizes && OrderedWriter::chunk_size(kept + 1) <= size) ++kept;
    return kept;
}

}  // namespace

const Clock& steady_clock() {
    struct Steady final : Clock {
        std::chrono::nanoseconds now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    };
    static const Steady clock;
    return clock;
}

OrderedWriter::OrderedWriter(Aim aim) : aim_(std::move(aim)) {
    head_ = &streams_.emplace_back();
    head_->base = aim_.numbered_before;
    head_->at_head.store(true, std::memory_order_release);
    numbered_.store(aim_.numbered_before, std::memory_order_relaxed);
    // From here on an output's state is read from these flags alone: its
    // own is written by the thread that writes it.
    results_failed_.store(aim_.results_file == nullptr || aim_.results_file->error() != 0, std::memory_order_relaxed);
    console_failed_.store(aim_.console == nullptr || aim_.console->error() != 0, std::memory_order_relaxed);
    if (!writable(results_failed_) && !writable(console_failed_)) {
        nowhere_left_.store(true, std::memory_order_relaxed);
        ended_ = true;
        ended_flag_.store(true, std::memory_order_release);
    }
    start_threads();
}

OrderedWriter::~OrderedWriter() { end(); }

// The console's thread first, so that the sequencer, once started, knows
// whether it has one; where the sequencer cannot start, the console's thread
// waits for nothing but the end.
void OrderedWriter::start_threads() {
    console_threaded_ = start_quiet_thread(console_thread_, &OrderedWriter::thread_body<&OrderedWriter::write_console>,
                                           this, writer_stack_bytes);
    threaded_ = true;  // before the sequencer reads it
    if (!start_quiet_thread(sequencer_, &OrderedWriter::thread_body<&OrderedWriter::sequence>, this,
                            writer_stack_bytes))
        threaded_ = false;
}

void OrderedWriter::end() {
    if (joined_) return;
    joined_ = true;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        wake_every_stream();
    }
    work_.notify_all();
    console_work_.notify_all();
    console_room_.notify_all();
    changed_.notify_all();
    if (threaded_) ::pthread_join(sequencer_, nullptr);
    if (console_threaded_) ::pthread_join(console_thread_, nullptr);
}

std::vector<Stream*> OrderedWriter::insert_after(Stream& stream, std::size_t count) {
    std::vector<Stream*> inserted(count);
    const std::lock_guard lock(mutex_);
    Stream* at = &stream;
    for (Stream*& made : inserted) at = made = &new_stream_after(*at);
    return inserted;
}

// Under the lock.
Stream& OrderedWriter::new_stream_after(Stream& stream) {
    Stream* inserted = nullptr;
    if (free_streams_.empty()) {
        inserted = &streams_.emplace_back();
    } else {
        inserted = free_streams_.back();
        free_streams_.pop_back();
        inserted->closed = inserted->complete = inserted->given_back = false;
        inserted->handed = 0;
    }
    inserted->next = stream.next;
    stream.next = inserted;
    return *inserted;
}

void OrderedWriter::merge_next(Stream& stream) {
    const std::lock_guard lock(mutex_);
    Stream* merged = stream.next;
    stream.next = merged->next;
    merged->next = nullptr;
    free_streams_.push_back(merged);
}

// A stream passed may still have chunks on their way to the console: it is
// used again once they are written (release()).
void OrderedWriter::give_back(Stream& passed) {
    const std::lock_guard lock(mutex_);
    passed.next = nullptr;
    passed.given_back = true;
    if (passed.unwritten == 0) free_streams_.push_back(&passed);
}

// Chunks come in a few sizes, each used again for its size: a part of a
// few blocks takes a small one, and only a part that goes on takes the
// largest. One made larger still, for a large block, lets its memory go
// once written (release()). Each that holds more than one block has room
// for one more past its size, so that a part's budget of blocks fills its
// chunks and no more.
Chunk* OrderedWriter::fresh_chunk(std::size_t bytes, std::size_t least) {
    std::size_t size = 0;
    while (size + 1 < chunk_sizes && chunk_size(size) < std::max(bytes, least)) ++size;
    const std::size_t nominal = std::max(bytes, chunk_size(size));
    const std::size_t capacity =
        nominal > bytes ? nominal + bytes : nominal;  // a block alone fills it: no room past it
    Chunk* chunk = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // Only one of its own size: a small part in a large chunk would
        // leave the next large part to make another.
        if (free_chunks_[size].empty()) {
            chunk = bare_chunk();
        } else {
            chunk = free_chunks_[size].back();
            free_chunks_[size].pop_back();
        }
    }
    if (chunk->capacity < capacity) {
        chunk->bytes.reset();
        chunk->capacity = 0;
        chunk->bytes = std::make_unique_for_overwrite<char[]>(capacity);  // pages touched only as filled
        chunk->capacity = capacity;
        chunk->size = nominal;
    }
    return chunk;
}

// Under the lock: a chunk empty again goes back with those of its size,
// and so does its text, if it had one. One made for a large block, or
// copied to the size of its blocks, lets its memory go (and a large one
// its text's), and so is one whose bytes have gone back already.
void OrderedWriter::keep_for_later(Chunk* chunk) {
    std::string text = std::exchange(chunk->tails, std::string());
    chunk->used = 0;
    chunk->ends.clear();
    chunk->numbered = false;
    if (!text.empty() && chunk->size <= largest_chunk) spare_texts_[kept_size(chunk->size)].push_back(std::move(text));
    if (chunk->bytes != nullptr && !chunk->fitted && chunk->size <= largest_chunk) {
        free_chunks_[kept_size(chunk->size)].push_back(chunk);
        return;
    }
    chunk->bytes.reset();
    chunk->capacity = chunk->size = 0;
    chunk->fitted = false;
    bare_chunks_.push_back(chunk);
}

// Under the lock: a chunk with no bytes of its own.
Chunk* OrderedWriter::bare_chunk() {
    if (bare_chunks_.empty()) return chunks_.emplace_back(std::make_unique<Chunk>()).get();
    Chunk* chunk = bare_chunks_.back();
    bare_chunks_.pop_back();
    return chunk;
}

void OrderedWriter::give_back(Chunk* chunk) {
    const std::lock_guard lock(mutex_);
    keep_for_later(chunk);
}

// The copy is made to the size of the blocks, not of a pooled chunk, which
// would leave its room past them held while the part waits for the head;
// its memory goes once written.
Chunk* OrderedWriter::fit(Chunk* chunk) {
    Chunk* fitted = nullptr;
    {
        const std::lock_guard lock(mutex_);
        fitted = bare_chunk();
    }
    try {
        fitted->bytes = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(chunk->used, 1));
    } catch (...) {
        give_back(fitted);
        throw;
    }
    fitted->capacity = fitted->size = chunk->used;
    fitted->fitted = true;
    std::memcpy(fitted->bytes.get(), chunk->bytes.get(), chunk->used);
    fitted->used = chunk->used;
    fitted->ends = chunk->ends;
    fitted->numbered = chunk->numbered;
    give_back(chunk);
    return fitted;
}

void OrderedWriter::hand_over(Stream& stream, Chunk* chunk) {
    chunk->stream = &stream;
    std::unique_lock lock(mutex_);
    stream.handed += chunk->ends.size();
    stream.unwritten += chunk->used;
    stream.chunks.push_back(chunk);
    if (!threaded_) return write_here(lock);
    const bool wake = stream.at_head.load(std::memory_order_relaxed);
    lock.unlock();
    if (wake) work_.notify_one();
}

std::uint64_t OrderedWriter::numbers_before(Stream& stream) {
    const std::lock_guard lock(mutex_);
    return stream.base + stream.handed;
}

void OrderedWriter::close(Stream& stream, bool complete) {
    std::unique_lock lock(mutex_);
    stream.closed = true;
    stream.complete = complete;
    if (!threaded_) return write_here(lock);
    const bool wake =
        stream.at_head.load(std::memory_order_relaxed);  // a stream behind it holds the sequencer up in nothing
    lock.unlock();
    if (wake) work_.notify_one();
}

void OrderedWriter::wait_while(Stream& stream, const std::function<bool()>& must_wait,
                               const std::function<void()>& meanwhile) {
    std::unique_lock lock(mutex_);
    while (must_wait() && !ended_ && !quit_ && !stop_asked()) {
        stream.changed.wait_for(lock, look_at_stop);
        if (!meanwhile) continue;
        lock.unlock();
        meanwhile();
        lock.lock();
    }
}

void OrderedWriter::wait_for_room(Stream& stream, std::size_t budget, const std::function<void()>& meanwhile) {
    if (!threaded_) return;
    wait_while(
        stream, [&] { return stream.at_head.load(std::memory_order_relaxed) && stream.unwritten > budget; }, meanwhile);
}

void OrderedWriter::wait_until_head(Stream& stream, const std::function<void()>& meanwhile) {
    wait_while(
        stream, [&] { return !stream.at_head.load(std::memory_order_relaxed); }, meanwhile);
}

// Under the lock: the head of the order is written and closed.
void OrderedWriter::pass_head() {
    Stream* passed = head_;
    head_ = passed->next;
    head_->base = passed->base + passed->handed;
    head_->at_head.store(true, std::memory_order_release);
    passed->at_head.store(false, std::memory_order_relaxed);
    passed_.fetch_add(1, std::memory_order_release);
    passed_untold_ = true;
    head_->changed.notify_all();
}

// Under the lock: a search that waits for its stream's turn looks again.
void OrderedWriter::wake_every_stream() {
    for (Stream& stream : streams_) stream.changed.notify_all();
}

// Under the lock: nothing more goes out, at the end of the listing or at a
// stream cut short; nothing waits for room now.
void OrderedWriter::end_listing(bool cut) {
    ended_ = true;
    if (cut) {
        cut_short_.store(true, std::memory_order_relaxed);
        searches_end();
    }
    ended_flag_.store(true, std::memory_order_release);
    passed_untold_ = true;
    wake_every_stream();
    changed_.notify_all();
}

// The next chunk in the order, waiting for one while the head stream is
// open; false once the listing has ended or the writer is to quit.
bool OrderedWriter::next_chunk(std::unique_lock<std::mutex>& lock, Chunk*& chunk) {
    for (;;) {
        if (quit_ || ended_) return false;
        Stream& head = *head_;
        if (!head.chunks.empty()) {
            chunk = head.chunks.front();
            head.chunks.pop_front();
            taken_untold_ += chunk->used;
            return true;
        }
        if (head.closed && head.complete && head.next != nullptr) {
            pass_head();
            continue;
        }
        if (head.closed) {
            end_listing(!head.complete);
            return false;
        }
        if (!threaded_) return false;  // written by the searches' thread: nothing more now
        if (passed_untold_) {          // the listing moves its window on before the head is waited for
            tell_passed(lock);
            continue;
        }
        const std::int64_t since = aim_.clock->now().count();
        waiting_since_.store(since + 1, std::memory_order_relaxed);
        wake_console();
        work_.wait(lock);
        waiting_since_.store(0, std::memory_order_relaxed);
        waited_ns_.fetch_add(aim_.clock->now().count() - since, std::memory_order_relaxed);
    }
}

std::chrono::nanoseconds OrderedWriter::waiting_for_searches() const {
    const std::int64_t since = waiting_since_.load(std::memory_order_relaxed);
    return std::chrono::nanoseconds(since != 0 ? aim_.clock->now().count() - (since - 1) : 0);
}

std::chrono::nanoseconds OrderedWriter::waited_for_searches() const {
    return std::chrono::nanoseconds(waited_ns_.load(std::memory_order_relaxed)) + waiting_for_searches();
}

void OrderedWriter::write(Channel* target, Chunk& chunk) {
    std::atomic<bool>& failed = target == aim_.console ? console_failed_ : results_failed_;
    if (!writable(failed)) return;
    target->write_pieces(chunk.text, chunk.piece_ends);
    const int error = target->error();
    if (error == 0) return;
    failed.store(true, std::memory_order_relaxed);
    if (target == aim_.console && error == EPIPE) {
        console_gone_.store(true, std::memory_order_relaxed);
        searches_end();
    }
}

// A chunk numbered here takes its text from the few of its size that the
// chunks on their way to the outputs use, and gives it back once written:
// a text made for a large chunk would hold its bytes for every small one.
void OrderedWriter::number_and_write_results(Chunk& chunk) {
    if (!chunk.numbered) {
        const std::lock_guard lock(mutex_);
        if (auto& spare = spare_texts_[kept_size(chunk.size)]; !spare.empty()) {
            chunk.tails = std::move(spare.back());
            spare.pop_back();
        }
    }
    number_blocks(chunk, numbered_.load(std::memory_order_relaxed) + 1);
    write(aim_.results_file, chunk);
    numbered_.fetch_add(chunk.ends.size(), std::memory_order_relaxed);
}

// Called with the lock held. Once neither output takes more, the listing
// ends: nothing it finds could go anywhere.
void OrderedWriter::release(Chunk* chunk) {
    Stream& stream = *chunk->stream;
    stream.unwritten -= chunk->used;
    if (stream.given_back && stream.unwritten == 0) free_streams_.push_back(&stream);
    keep_for_later(chunk);
    if (!ended_ && !writable(results_failed_) && !writable(console_failed_)) {
        nowhere_left_.store(true, std::memory_order_relaxed);
        end_listing(false);
        searches_end();
    }
    if (stream.at_head.load(std::memory_order_relaxed)) stream.changed.notify_all();  // room at the head
    if (ended_) changed_.notify_all();
}

// Under the lock: where both outputs write a chunk's blocks from a text of
// their own, numbered here (its search did not number them: its text is
// not its bytes), its bytes serve the searches again at once, rather than
// wait beside that text for the console.
void OrderedWriter::lend_bytes_back(Chunk& chunk) {
    if (chunk.bytes == nullptr || chunk.numbered) return;
    Chunk* lent = bare_chunk();
    lent->bytes = std::move(chunk.bytes);
    lent->capacity = std::exchange(chunk.capacity, 0);
    lent->size = chunk.size;
    lent->fitted = std::exchange(chunk.fitted, false);
    keep_for_later(lent);
}

void OrderedWriter::searches_end() {
    if (aim_.on_ended) aim_.on_ended();
}

// Tells the listing that the head has moved, without the lock.
void OrderedWriter::tell_passed(std::unique_lock<std::mutex>& lock) {
    if (!passed_untold_) return;
    passed_untold_ = false;
    taken_untold_ = 0;
    if (!aim_.on_passed) return;
    lock.unlock();
    aim_.on_passed();
    lock.lock();
}

void OrderedWriter::sequence() {
    unblock_thread_wake();
    std::unique_lock lock(mutex_);
    for (;;) {
        Chunk* chunk = nullptr;
        const bool got = next_chunk(lock, chunk);
        // While it keeps busy, the listing hears of the heads passed once
        // for every half a lead of bytes: each time may wake a thread.
        if (!got || taken_untold_ >= aim_.console_lead / 2) tell_passed(lock);
        if (!got) {
            if (quit_) return;
            wake_console();
            work_.wait(lock);
            continue;
        }
        lock.unlock();
        number_and_write_results(*chunk);
        if (!console_threaded_) write(aim_.console, *chunk);
        lock.lock();
        if (!console_threaded_) {
            release(chunk);
            continue;
        }
        lend_bytes_back(*chunk);
        while (console_queued_ > 0 && console_queued_ + chunk->used > aim_.console_lead && !quit_) {
            wake_console();
            console_room_.wait(lock);
        }
        console_queued_ += chunk->used;
        for_console_.push_back(chunk);
        if (console_queued_ >= aim_.console_lead / 2) wake_console();
    }
}

// Under the lock: the console's thread, if it waits, is woken for the
// chunks queued for it. The sequencer wakes it for half its lead at a time,
// and before it waits itself, so that a console that takes blocks as fast
// as they come is woken once for many chunks, and none waits for long.
void OrderedWriter::wake_console() {
    if (!console_waiting_ || for_console_.empty()) return;
    console_waiting_ = false;
    console_work_.notify_one();
}

void OrderedWriter::write_console() {
    unblock_thread_wake();
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!quit_ && for_console_.empty()) {
            console_waiting_ = true;
            console_work_.wait(lock);
        }
        console_waiting_ = false;
        if (for_console_.empty()) return;
        Chunk* chunk = for_console_.front();
        for_console_.pop_front();
        console_busy_ = true;
        lock.unlock();
        write(aim_.console, *chunk);
        lock.lock();
        console_busy_ = false;
        console_queued_ -= chunk->used;
        console_room_.notify_one();
        release(chunk);
    }
}

// Without the threads, the searches' one thread writes each chunk to both
// outputs as it hands it over.
void OrderedWriter::write_here(std::unique_lock<std::mutex>& lock) {
    Chunk* chunk = nullptr;
    while (next_chunk(lock, chunk)) {
        lock.unlock();
        number_and_write_results(*chunk);
        write(aim_.console, *chunk);
        lock.lock();
        release(chunk);
    }
    tell_passed(lock);
}

void OrderedWriter::write_out(const std::function<void()>& while_waiting) {
    std::unique_lock lock(mutex_);
    if (!threaded_) return write_here(lock);
    work_.notify_all();
    while (!(ended_ && for_console_.empty() && !console_busy_) && !quit_) {
        if (stop_asked()) {
            wake_thread(sequencer_);
            if (console_threaded_) wake_thread(console_thread_);
        }
        changed_.wait_for(lock, look_at_stop);
        if (!while_waiting) continue;
        lock.unlock();
        while_waiting();
        lock.lock();
    }
}

template <void (OrderedWriter::*body)()>
void* OrderedWriter::thread_body(void* writer) {
    (static_cast<OrderedWriter*>(writer)->*body)();
    return nullptr;
}

}  // namespace chess
