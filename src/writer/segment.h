// The pieces of an ordered listing (writer/ordered_writer.h): chunks of
// whole blocks, the segments of the order they belong to, and what each
// search has handed over and not yet seen written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace chess {

/// The chunks one search has handed over that are not yet written to both
/// outputs, by their size in memory; guarded by the writer's lock.
struct Account {
    std::size_t unwritten = 0;
    std::condition_variable room;  // the search waits on it for room
    bool open = true;              // its search may still hand chunks over
};

/// Whole blocks of one segment, one after another, numbered first_number,
/// first_number + 1, ... as the search guessed.
struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::vector<std::size_t> ends;  // where its blocks end, rising
    std::uint64_t first_number = 0;
    Account* account = nullptr;  // the search that filled it
    std::size_t held = 0;        // what it counts for in its account
};

/// A stretch of the listing's order. Guarded by the writer's lock but for
/// the two fields the search filling it reads on its own.
struct Segment {
    Segment* next = nullptr;    // the one after it in the order
    std::deque<Chunk*> chunks;  // handed over, not yet taken by the sequencer
    bool closed = false;        // its search is done with it
    bool complete = false;      // ... and walked its whole part
    // Set once by the sequencer when the segment reaches the head of the
    // order: from then on its numbers are known, `base` being the blocks
    // before it.
    std::atomic<bool> at_head{false};
    std::atomic<std::uint64_t> base{0};
};

}  // namespace chess
