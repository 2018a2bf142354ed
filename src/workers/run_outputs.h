// Where the searches of a run put their results: a listing through the
// ordered writer, in the order of a single walk, or a count that adds up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "workers/work.h"
#include "writer/ordered_writer.h"

namespace chess {

/// Each search's blocks into its segments of the order.
class ListingOutput final : public RunOutput {
public:
    /// For up to `jobs` searches at once.
    ListingOutput(OrderedWriter& writer, int jobs);

    std::unique_ptr<SearchOutput> open(Segment* segment, RoomWait* wait) override;
    void leave_unwalked(Segment* segment) override { writer_.close(*segment, false); }
    /// Another search starts only while the outputs wait for the searches:
    /// where the outputs are the limit, more searches would only take memory
    /// and processors from them; and while the chunks not yet written take
    /// less than every search's budget together, or twice that for one that
    /// the head of the order hands on, which the outputs wait for first.
    bool room_for_more(bool at_head) const override {
        return writer_.waiting_for_searches() && writer_.unwritten() < (at_head ? 2 : 1) * window_;
    }
    bool ending() const override { return writer_.console_gone() || writer_.cut_short(); }
    void tick(int first, int keys) override;

private:
    OrderedWriter& writer_;
    std::size_t window_;
};

/// Each search counts its placements; the counts add up, each placement
/// standing for `scale` of them.
class CountingOutput final : public RunOutput {
public:
    explicit CountingOutput(std::uint64_t scale = 1) : scale_(scale) {}

    std::unique_ptr<SearchOutput> open(Segment* segment, RoomWait* wait) override;
    void leave_unwalked(Segment* /*segment*/) override {}
    bool room_for_more(bool /*at_head*/) const override { return true; }
    bool ending() const override { return false; }
    void tick(int first, int keys) override;

    /// The placements counted so far by every search; exact once they are
    /// all done.
    std::uint64_t counted() const { return counted_.load(std::memory_order_relaxed) * scale_; }

    /// A search adds its count this often, so that the sum so far moves.
    static constexpr std::uint64_t added_every = 4096;

private:
    std::uint64_t scale_;
    std::atomic<std::uint64_t> counted_{0};
};

}  // namespace chess
