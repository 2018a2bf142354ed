#include "workers/block_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace chess {

BlockSink::BlockSink(OrderedWriter& writer, Stream& stream, const Limits& limits)
    : writer_(writer), stream_(stream), limits_(limits) {}

BlockSink::~BlockSink() {
    if (!finished_) finish(false);
}

// Where the number of the block is known, the search puts it in itself,
// which costs it little and spares the writer.
std::string_view BlockSink::text_of(Position& board) const {
    return chunk_ != nullptr && chunk_->numbered ? board.block.numbered(next_number_) : board.block.unnumbered();
}

bool BlockSink::report(Position& board) {
    std::string_view text = text_of(board);
    if (chunk_ == nullptr || chunk_->used >= chunk_->size || chunk_->used + text.size() > chunk_->capacity) {
        next_chunk(text.size() + longest_number);
        text = text_of(board);
    }
    std::memcpy(chunk_->bytes.get() + chunk_->used, text.data(), text.size());
    chunk_->used += text.size();
    if (chunk_->numbered) ++next_number_;
    chunk_->ends.push_back(chunk_->used);
    held_ += text.size();
    if (writer_.ended() || writer_.console_gone()) return false;
    if (at_head()) {
        if (!held_chunks_.empty())
            hand_over_chunk();
        else if (limits_.policy->asks_at_every_block())
            hand_over_if_waited();
        return true;
    }
    if (held_ < limits_.flow.budget) return true;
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
    if (chunk_ != nullptr && at_head() && limits_.policy->hands_over_partial(writer_.waiting_for_searches()))
        hand_over_chunk();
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

void BlockSink::hand_over_held() {
    for (Chunk* chunk : held_chunks_) writer_.hand_over(stream_, chunk);
    held_chunks_.clear();
}

// The chunk filled so far goes over, and at the head the next is taken only
// once the outputs have room: whatever the console's pace, the head holds no
// more than its budget.
void BlockSink::next_chunk(std::size_t bytes) {
    hand_over_chunk();
    if (at_head()) writer_.wait_for_room(stream_, limits_.flow.head_budget, limits_.meanwhile);
    chunk_ = writer_.fresh_chunk(bytes, limits_.flow.chunk);
    if (at_head() && held_chunks_.empty()) {
        chunk_->numbered = true;
        next_number_ = writer_.numbers_before(stream_) + 1;
    }
}

// A last chunk mostly empty is copied into one of its size, which costs
// little while its blocks are in this thread's cache, so that parts of a
// few blocks that wait behind the head hold no more memory than they need.
void BlockSink::finish(bool complete) {
    finished_ = true;
    if (chunk_ != nullptr && chunk_->used == 0) writer_.give_back(std::exchange(chunk_, nullptr));
    if (chunk_ != nullptr && chunk_->used * 2 <= chunk_->size) chunk_ = writer_.fit(chunk_);
    hand_over_chunk();
    hand_over_held();
    writer_.close(stream_, complete);
}

}  // namespace chess
