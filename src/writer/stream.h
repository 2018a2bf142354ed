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
#include <string>
#include <string_view>
#include <vector>

namespace chess {

/// Whole blocks of one stream, one after another. A block's number is known
/// only once every block before it in the listing is: a chunk filled at the
/// head of the order holds its blocks numbered, one filled behind it holds
/// them without their numbers, which the writer puts in as they go out.
struct Chunk {
    std::unique_ptr<char[]> bytes;  // none once its blocks are in its text alone, on their way to the console
    std::size_t capacity = 0;
    std::size_t size = 0;  // full once it holds this much: its capacity has room for one more block
    std::size_t used = 0;
    bool fitted = false;              // made to the size of its blocks: its memory goes once written
    std::vector<std::size_t> ends;    // where its blocks end, each up to its number unless numbered, rising
    bool numbered = false;            // its blocks carry their numbers
    struct Stream* stream = nullptr;  // the stream it was handed over in, whose unwritten bytes it counts in
    // The blocks as they go out, numbered: `bytes` where they carry their
    // numbers, else their copy in `tails`, each followed by its number and
    // closing line; and where each whole block ends. Both outputs write these.
    std::string tails;
    std::string_view text;
    std::vector<std::size_t> piece_ends;
};

/// The blocks of one part of a listing. Guarded by the writer's lock but for
/// `at_head`, which the search filling it reads on its own.
struct Stream {
    Stream* next = nullptr;     // the one after it in the order
    std::deque<Chunk*> chunks;  // handed over, not yet taken by the sequencer
    std::size_t unwritten = 0;  // bytes of its chunks handed over and not yet written to both outputs
    bool closed = false;        // its search is done with it
    bool complete = false;      // ... and walked its whole part
    bool given_back = false;    // passed, and no one refers to it: used again once written
    std::uint64_t base = 0;     // once at the head: the blocks before it in the listing
    std::uint64_t handed = 0;   // its blocks handed over
    // Set once by the sequencer when the stream reaches the head of the
    // order: its blocks go out as they come.
    std::atomic<bool> at_head{false};
    // The search filling it waits on this for its turn at the head, or for
    // room there: only it is woken when the stream moves or is written.
    std::condition_variable changed;
};

}  // namespace chess
