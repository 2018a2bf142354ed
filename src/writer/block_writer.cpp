#include "writer/block_writer.h"

#include <chrono>
#include <new>

#include "signals/stop.h"

namespace chess {

namespace {

// The writer only calls write() and poll() and waits: a small stack is
// room enough, and a run under a tight limit on its address space can
// still afford it.
constexpr std::size_t writer_stack_bytes = std::size_t{256} << 10;

// How often a wait for the writer looks at the stop, and wakes the writer
// after one, so that its write gives up on a reader that takes nothing.
constexpr std::chrono::milliseconds look_at_stop{100};

}  // namespace

BlockWriter::~BlockWriter() {
    if (!started_) return;
    {
        std::unique_lock lock(mutex_);
        wait_until_idle(lock);
        quit_ = true;
    }
    changed_.notify_all();
    ::pthread_join(thread_, nullptr);
}

void BlockWriter::aim_at(Channel* results_file, Channel* console) {
    targets_[0] = results_file;
    targets_[1] = console;
    failed_.store(false, std::memory_order_relaxed);
}

// A block bigger than half a buffer goes out on its own, as the channels
// write it; one that fits no more into the buffer being filled waits for the
// other one.
bool BlockWriter::add_slowly(std::string_view block) {
    if (block.size() > capacity / 2) return false;
    if (!batches_[filling_].bytes && !make_batch(batches_[filling_])) return false;
    if (batches_[filling_].used + block.size() > capacity) hand_over();
    return add(block);
}

bool BlockWriter::make_batch(Batch& batch) {
    try {
        batch.bytes = std::make_unique_for_overwrite<char[]>(capacity);  // pages touched only as filled
        batch.ends.reserve(capacity / 128);                              // a block is more than 128 bytes
    } catch (const std::bad_alloc&) {
        batch.bytes.reset();
        return false;
    }
    return true;
}

// The full buffer goes to the writer, once it is done with the other one,
// which the search then fills. Without a thread the buffer is written here.
void BlockWriter::hand_over() {
    if (!started_ && !cannot_start_) {
        started_ = make_batch(batches_[1 - filling_]) &&
                   start_quiet_thread(thread_, &BlockWriter::thread_body, this, writer_stack_bytes);
        cannot_start_ = !started_;
    }
    if (!started_) {
        write(batches_[filling_]);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        wait_until_idle(lock);
        filling_ = 1 - filling_;
        busy_ = true;
    }
    changed_.notify_all();
}

void BlockWriter::write_out() {
    if (started_) {
        std::unique_lock lock(mutex_);
        wait_until_idle(lock);
    }
    write(batches_[filling_]);
}

void BlockWriter::wait_until_idle(std::unique_lock<std::mutex>& lock) {
    while (busy_) {
        if (stop_asked()) wake_thread(thread_);
        changed_.wait_for(lock, look_at_stop);
    }
}

// Each output that has not failed gets the whole buffer.
void BlockWriter::write(Batch& batch) {
    if (batch.used == 0) return;
    for (Channel* target : targets_) {
        if (target == nullptr || target->error() != 0) continue;
        target->write_pieces({batch.bytes.get(), batch.used}, batch.ends);
        if (target->error() != 0) failed_.store(true, std::memory_order_relaxed);
    }
    batch.used = 0;
    batch.ends.clear();
}

void BlockWriter::run() {
    unblock_thread_wake();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || quit_; });
        if (!busy_) return;
        Batch& batch = batches_[1 - filling_];
        lock.unlock();
        write(batch);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void* BlockWriter::thread_body(void* writer) {
    static_cast<BlockWriter*>(writer)->run();
    return nullptr;
}

}  // namespace chess
