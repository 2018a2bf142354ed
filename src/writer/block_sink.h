// One part's blocks into its stream of the ordered writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "board/reporter.h"
#include "writer/ordered_writer.h"

namespace chess {

/// A reporter that numbers each block as it guesses and copies it into its
/// chunk. At the head of the order its chunks go out as they fill (one
/// block at a time where the writer puts out each block), and it waits
/// while the outputs are behind by more than head_budget; behind the head
/// the part keeps at most `budget` bytes, then either ends there, after its
/// last block, so that the rest of its walk goes on elsewhere
/// (over_budget()), or waits until it is at the head.
class BlockSink final : public Reporter {
public:
    struct Limits {
        std::size_t budget;
        bool ends_over_budget;
        std::size_t head_budget;
        int side;                         // of the board, for the figures of the last block
        std::function<void()> meanwhile;  // a few times a second while it waits, if any
    };

    /// Into `stream`, whose first block is guessed to be number
    /// `guessed_before` + 1.
    BlockSink(OrderedWriter& writer, Stream& stream, std::uint64_t guessed_before, const Limits& limits);
    BlockSink(const BlockSink&) = delete;
    BlockSink& operator=(const BlockSink&) = delete;
    ~BlockSink() override;

    bool report(Position& board) override;

    /// At the head of the order, where the outputs have waited a while for
    /// the blocks: the chunk filled so far goes out. Asked now and then as
    /// the search walks, whether it finds results or not.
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
    void next_chunk(std::size_t bytes);
    void hand_over_chunk();
    void hand_over_held();

    OrderedWriter& writer_;
    Stream& stream_;
    Limits limits_;
    Chunk* chunk_ = nullptr;
    std::vector<Chunk*> held_chunks_;  // filled, kept behind the head
    std::uint64_t next_number_;
    std::uint64_t in_stream_ = 0;  // blocks put into the stream so far
    std::size_t held_ = 0;         // their bytes
    bool over_budget_ = false;
    std::vector<int> last_block_;
    bool finished_ = false;
};

}  // namespace chess
