// Result blocks on their way to the outputs while the search goes on. The
// blocks are gathered in one buffer of whole blocks; a full buffer is handed
// to a writer thread, which writes it to each output in turn (the results
// file first, so that a stalled console cannot keep the results unsaved)
// while the search fills the other buffer. One copy of a block serves both
// outputs. The thread starts only once a first buffer fills: a run with
// fewer results writes them itself, when they are written out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "outputs/channel.h"

namespace chess {

class BlockWriter {
public:
    BlockWriter() = default;
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    ~BlockWriter();

    /// Where the blocks go from here on, each output or nullptr; only while
    /// nothing is on its way (after write_out()).
    void aim_at(Channel* results_file, Channel* console);

    /// Adds one whole block; false, with nothing added, for a block too
    /// large to share a buffer or when there is no memory for one.
    bool add(std::string_view block) {
        Batch& batch = batches_[filling_];
        if (batch.used + block.size() > capacity || !batch.bytes) return add_slowly(block);
        std::memcpy(batch.bytes.get() + batch.used, block.data(), block.size());
        batch.used += block.size();
        batch.ends.push_back(batch.used);
        return true;
    }

    /// Writes out every block added and waits until it has gone. After a
    /// stop, each output's write goes on while its reader takes bytes.
    void write_out();

    /// True once a write to either output has failed (its channel tells
    /// why, after write_out()); a block added since may be dropped by it.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

    // Larger than a channel's buffer: each hand-over wakes a thread, and on
    // a busy machine a wake takes long enough to count. Measured, by turns:
    // 1 MiB writes 6 knight 8 or 8 king 16 to a file a tenth to a third
    // faster than 256 KiB.
    static constexpr std::size_t capacity = std::size_t{1} << 20;

private:
    struct Batch {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
        std::vector<std::size_t> ends;  // where its blocks end, in order
    };

    bool add_slowly(std::string_view block);
    bool make_batch(Batch& batch);
    void hand_over();
    void wait_until_idle(std::unique_lock<std::mutex>& lock);
    void write(Batch& batch);
    void run();
    static void* thread_body(void* writer);

    Batch batches_[2];
    int filling_ = 0;  // the batch the search fills; the other one is the writer's
    Channel* targets_[2] = {nullptr, nullptr};
    std::atomic<bool> failed_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;  // the writer has the other batch
    bool quit_ = false;
    bool started_ = false;
    bool cannot_start_ = false;
    pthread_t thread_{};
};

}  // namespace chess
