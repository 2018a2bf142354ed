// One part's blocks into its stream of the ordered writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "board/reporter.h"
#include "workers/policy.h"
#include "writer/ordered_writer.h"

namespace chess {

/// What a listing's streams may hold: the same flow control for every
/// console, with sizes that differ.
struct Flow {
    std::size_t chunk;        // the least a chunk holds
    std::size_t head_budget;  // what the head's stream may hold unwritten before its search waits
    std::size_t budget;       // what a part behind the head holds at most
};

/// A reporter that copies each block, without its number, into its chunk.
/// At the head of the order its chunks go out as they fill, or before once
/// the outputs have waited for it (ListingPolicy), and it waits for room
/// while the outputs are behind by more than the head's budget; behind the
/// head the part keeps at most its budget, then either ends there, after its
/// last block, so that the rest of its walk goes on elsewhere
/// (over_budget()), or waits until it is at the head.
class BlockSink final : public Reporter {
public:
    struct Limits {
        Flow flow;
        bool ends_over_budget;
        int side;                         // of the board, for the figures of the last block
        const ListingPolicy* policy;      // when a partial chunk goes out
        std::function<void()> meanwhile;  // a few times a second while it waits, if any
    };

    BlockSink(OrderedWriter& writer, Stream& stream, const Limits& limits);
    BlockSink(const BlockSink&) = delete;
    BlockSink& operator=(const BlockSink&) = delete;
    ~BlockSink() override;

    bool report(Position& board) override;

    /// At the head of the order, where the outputs have waited a while for
    /// the blocks: the chunk filled so far goes out. Asked at every block,
    /// and now and then as the search walks.
    void hand_over_if_waited();
    /// The bytes of every block reported so far.
    std::size_t bytes() const { return held_; }
    /// Whether, behind the head, the part ends at its budget from now on.
    void end_over_budget(bool ends) { limits_.ends_over_budget = ends; }
    /// True once the sink has asked the search to end at its budget, and
    /// the figures of that last block (cells, row-major).
    bool over_budget() const { return over_budget_; }
    const std::vector<int>& last_block() const { return last_block_; }

    /// No more blocks: the last chunk goes over and the stream is closed,
    /// `complete` when the search walked its whole part.
    void finish(bool complete);

private:
    bool at_head() const { return stream_.at_head.load(std::memory_order_acquire); }
    std::string_view text_of(Position& board) const;
    void next_chunk(std::size_t bytes);
    void hand_over_chunk();
    void hand_over_held();

    OrderedWriter& writer_;
    Stream& stream_;
    Limits limits_;
    // A number and its closing line at the longest.
    static constexpr std::size_t longest_number = 64;

    Chunk* chunk_ = nullptr;
    std::uint64_t next_number_ = 0;    // of the next block, in a numbered chunk
    std::vector<Chunk*> held_chunks_;  // filled, kept behind the head
    std::size_t held_ = 0;             // the bytes of every block reported
    bool over_budget_ = false;
    std::vector<int> last_block_;
    bool finished_ = false;
};

}  // namespace chess
