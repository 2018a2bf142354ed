#include "writer/block_sink.h"

#include <algorithm>
#include <cstring>

namespace chess {

BlockSink::BlockSink(OrderedWriter& writer, Stream& stream, std::uint64_t guessed_before, const Limits& limits)
    : writer_(writer), stream_(stream), limits_(limits), next_number_(guessed_before + 1) {}

BlockSink::~BlockSink() {
    if (!finished_) finish(false);
}

bool BlockSink::report(Position& board) {
    std::string_view text = board.block.numbered(next_number_);
    if (chunk_ == nullptr || chunk_->used + text.size() > chunk_->capacity) {
        next_chunk(text.size());
        text = board.block.numbered(next_number_);
    }
    std::memcpy(chunk_->bytes.get() + chunk_->used, text.data(), text.size());
    chunk_->used += text.size();
    chunk_->ends.push_back(chunk_->used);
    ++next_number_;
    ++in_stream_;
    held_ += text.size();
    if (writer_.ended() || writer_.console_gone()) return false;
    // At the head, a block goes out at once where a person watches; else
    // with its chunk, once full, or once the outputs have waited for it a
    // while (hand_over_if_waited()).
    if (at_head()) {
        if (writer_.each_block() || !held_chunks_.empty()) hand_over_chunk();
        return true;
    }
    if (held_ < limits_.budget) return true;
    if (limits_.ends_over_budget) {
        over_budget_ = true;
        last_block_ = cells_standing(board, limits_.side);
        return false;
    }
    hand_over_chunk();
    writer_.wait_until_head(stream_, limits_.meanwhile);
    hand_over_held();
    return !writer_.ended();
}

void BlockSink::hand_over_if_waited() {
    if (chunk_ != nullptr && at_head() && writer_.starved()) hand_over_chunk();
}

// At the head of the order a chunk goes out at once; behind it the sink
// keeps its chunks, at most a budget of them, until it ends or reaches the
// head.
void BlockSink::hand_over_chunk() {
    if (chunk_ == nullptr) return;
    writer_.add_found(chunk_->ends.size());
    held_chunks_.push_back(chunk_);
    chunk_ = nullptr;
    if (at_head()) hand_over_held();
}

// The chunks kept go over, numbered right where their numbers are known by
// now, while they are likely still in this thread's cache: then the
// sequencer has no number to put in.
void BlockSink::hand_over_held() {
    if (held_chunks_.empty()) return;
    if (stream_.numbered.load(std::memory_order_acquire)) {
        // The blocks handed over before these: only this sink hands any over.
        std::uint64_t first =
            stream_.base.load(std::memory_order_relaxed) + stream_.made.load(std::memory_order_relaxed) + 1;
        for (Chunk* chunk : held_chunks_) {
            put_numbers(*chunk, first);
            first += chunk->ends.size();
        }
    }
    for (Chunk* chunk : held_chunks_) writer_.hand_over(stream_, chunk);
    held_chunks_.clear();
}

// The full chunk goes over, and the next is taken once the outputs have
// room. Once the stream's numbers are known they are exact from here on.
void BlockSink::next_chunk(std::size_t bytes) {
    if (chunk_ != nullptr) {  // full: it holds a block at least
        hand_over_chunk();
        if (at_head()) writer_.wait_for_room(stream_, limits_.head_budget, limits_.meanwhile);
    }
    chunk_ = writer_.fresh_chunk(std::max(bytes, OrderedWriter::chunk_capacity));
    if (stream_.numbered.load(std::memory_order_acquire))
        next_number_ = stream_.base.load(std::memory_order_relaxed) + in_stream_ + 1;
    chunk_->first_number = next_number_;
}

// A last chunk mostly empty is copied into one of its size, which costs
// little while its blocks are in this thread's cache, so that parts of a
// few blocks that wait behind the head hold no more memory than they need.
void BlockSink::finish(bool complete) {
    finished_ = true;
    if (chunk_ != nullptr && chunk_->used > 0 && chunk_->used * 2 <= chunk_->capacity) chunk_ = writer_.fit(chunk_);
    if (chunk_ != nullptr && chunk_->used > 0)
        hand_over_chunk();
    else if (chunk_ != nullptr)
        writer_.give_back(chunk_);
    chunk_ = nullptr;
    hand_over_held();
    writer_.close(stream_, complete);
}

}  // namespace chess
