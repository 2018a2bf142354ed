// The pieces of an ordered listing (writer/ordered_writer.h): chunks of
// whole blocks, and the streams of blocks they belong to, one for each part
// of the listing, in the listing's order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace chess {

/// Whole blocks of one stream, one after another, numbered first_number,
/// first_number + 1, ... as the search that filled it guessed.
struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::vector<std::size_t> ends;  // where its blocks end, rising
    std::uint64_t first_number = 0;
    struct Stream* stream = nullptr;  // the stream it was handed over in
    std::size_t held = 0;             // what it counts for there, until written
};

/// The blocks of one part of a listing. Guarded by the writer's lock but for
/// the atomic fields, which the search filling it reads on its own.
struct Stream {
    Stream* next = nullptr;              // the one after it in the order
    std::deque<Chunk*> chunks;           // handed over, not yet taken by the sequencer
    std::size_t unwritten = 0;           // bytes of its chunks handed over and not yet written to both outputs
    bool closed = false;                 // its search is done with it
    bool complete = false;               // ... and walked its whole part
    bool given_back = false;             // passed, and no one refers to it: used again once written
    std::atomic<std::uint64_t> made{0};  // blocks handed over
    // Set once every stream before it is closed: from then on its numbers
    // are known, `base` being the blocks before it.
    std::atomic<bool> numbered{false};
    std::atomic<std::uint64_t> base{0};
    // Set once by the sequencer when the stream reaches the head of the
    // order: its blocks go out as they come.
    std::atomic<bool> at_head{false};
    // The search filling it waits on this for its turn at the head, or for
    // room there: only it is woken when the stream moves or is written.
    std::condition_variable changed;
};

/// The chunk's blocks carry the numbers first_number, first_number + 1, ...
/// as guessed; they get first, first + 1, ... in place. Where a number has
/// other digits than its guess, the chunk is written afresh, once: that
/// happens only about a power of ten.
void put_numbers(Chunk& chunk, std::uint64_t first);

}  // namespace chess
