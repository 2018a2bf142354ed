/*
 * Gives each search an output of its own, for one of two kinds of run. A listing search passes its
 * blocks to a sink on its segment, and handing work on yields a further segment that keeps the
 * order. A counting search needs no segments and adds its placements in batches to one atomic
 * total shared by the run.
 */
#include "workers/run_outputs.h"

#include "outputs/output.h"

namespace chess {

namespace {

class ListingSearch final : public SearchOutput {
public:
    ListingSearch(OrderedWriter& writer, Segment& segment, RoomWait* wait) : sink_(writer, segment, wait) {}
    Reporter& reporter() override { return sink_; }
    Segment* hand_on(bool last) override { return &sink_.hand_on(last); }
    void resume(bool whole) override { sink_.resume(whole); }
    bool near() const override { return true; }
    bool at_head() const override { return sink_.at_head(); }
    void finish(bool complete) override { sink_.finish(complete); }

private:
    BlockSink sink_;
};

// Counts and writes nothing: no block is taken for a placement.
class CountingSearch final : public SearchOutput, public Reporter {
public:
    explicit CountingSearch(std::atomic<std::uint64_t>& total) : total_(total) {}
    Reporter& reporter() override { return *this; }
    Segment* hand_on(bool /*last*/) override { return nullptr; }
    void resume(bool /*whole*/) override {}
    bool near() const override { return false; }
    bool at_head() const override { return true; }  // a count has no order
    // Adds the remainder that report() has not added yet: after 10000 placements two batches of
    // 4096 are in the total, and 1808 go in here.
    void finish(bool /*complete*/) override { total_.fetch_add(counted_ % CountingOutput::added_every); }

    bool report(Position& /*board*/) override {
        if (++counted_ % CountingOutput::added_every == 0) total_.fetch_add(CountingOutput::added_every);
        return true;
    }
    // Goes straight to the total and leaves counted_ alone, so that the remainder finish() adds
    // stays right.
    void report_count(std::uint64_t placements) override { total_.fetch_add(placements); }

private:
    std::atomic<std::uint64_t>& total_;
    std::uint64_t counted_ = 0;
};

}  // namespace

ListingOutput::ListingOutput(OrderedWriter& writer, int jobs)
    : writer_(writer), window_(static_cast<std::size_t>(jobs) * OrderedWriter::search_budget) {}

std::unique_ptr<SearchOutput> ListingOutput::open(Segment* segment, RoomWait* wait) {
    // The segment is dereferenced here, so a listing must be given one; a count ignores it.
    return std::make_unique<ListingSearch>(writer_, *segment, wait);
}

void ListingOutput::tick(int first, int keys) { shared_listing_progress(first, keys); }

std::unique_ptr<SearchOutput> CountingOutput::open(Segment* /*segment*/, RoomWait* /*wait*/) {
    return std::make_unique<CountingSearch>(counted_);
}

void CountingOutput::tick(int first, int keys) { counted_so_far(counted(), first, keys); }

}  // namespace chess
