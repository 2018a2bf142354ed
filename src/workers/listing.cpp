#include "workers/listing.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "signals/stop.h"

namespace chess {

namespace {

// How often a waiting thread looks again at the stop, and the main thread
// at the progress line, when nothing wakes it sooner.
constexpr std::chrono::milliseconds main_looks_again{50};
constexpr std::chrono::milliseconds looks_again{200};

// Parts that leave this many figures or fewer to place hold few blocks.
constexpr int few_left = 2;

// Until a first block is out, the whole walk hands nothing on before it has
// walked this many looks of levels, as many as a search keeps near: the
// rest it would hand on sooner is that of its first figure, almost all of
// the listing, which the threads would walk while the first block waits
// under that figure.
constexpr std::uint64_t whole_walk_quiet_looks = Splitter::near_levels / Splitter::look_every;

}  // namespace

// The splitter of one part's walk. It hands the rest of the walk on while
// a thread waits for work and the window has room, or, for the part the
// outputs wait for next, whenever a thread waits; that part keeps the work
// nearest the outputs for itself.
class Listing::PartSplitter final : public Splitter {
public:
    PartSplitter(Listing& listing, Slot& slot, PartWalk& walk, BlockSink& sink, bool main_thread)
        : Splitter(listing.signals_),
          listing_(listing),
          slot_(slot),
          walk_(walk),
          sink_(sink),
          main_thread_(main_thread) {}

    bool take(std::vector<int> through) override {
        const std::lock_guard lock(listing_.mutex_);
        if (listing_.idle_ == 0 || listing_.ending() || !taking()) return false;
        std::vector<Part> rest = walk_.hand_on(std::move(through));
        const int parts = static_cast<int>(rest.size());
        listing_.hand_on(slot_, std::move(rest));
        listing_.ring(std::min(parts, listing_.idle_));  // for the threads that wait, each a part
        return true;
    }
    bool taking() const override {
        return listing_.signals_.wanted.load(std::memory_order_relaxed) > 0 && near() && !young_whole_walk();
    }
    bool hands_on() const override { return listing_.setup_.jobs > 1; }
    // The part the outputs wait for; until a first block has come, also
    // each part nearest the one that handed it on, so that the threads
    // spread over the walk right after the head.
    bool near() const override {
        return listing_.first_walked_.load(std::memory_order_relaxed) == &slot_ ||
               (slot_.nearest && listing_.before_first_block());
    }
    void look() override {
        ++looks_;
        sink_.hand_over_if_waited();
        if (main_thread_) listing_.tick();
    }

private:
    bool young_whole_walk() const {
        const Part& part = slot_.part;
        return looks_ < whole_walk_quiet_looks && part.prefix == 0 && part.keys == KeyRange{} &&
               listing_.before_first_block();
    }

    Listing& listing_;
    Slot& slot_;
    PartWalk& walk_;
    BlockSink& sink_;
    bool main_thread_;
    std::uint64_t looks_ = 0;  // of the walk, each after Splitter::look_every levels
};

Listing::Listing(Setup setup)
    : setup_([&] {
          setup.aim.on_passed = [this] { ring(1); };
          setup.aim.on_ended = [this] {
              signals_.abandoned.store(true, std::memory_order_relaxed);
              ring(every_thread);
          };
          setup.rules.jobs = setup.jobs;
          return std::move(setup);
      }()),
      policy_(*setup_.aim.clock, setup_.rules),
      writer_(setup_.aim),
      workers_(setup_.parts.side, [this](Position& board) { work(board, false); }) {
    const auto first = slots_.emplace(slots_.end(), Part::extending({}), &writer_.first());
    first->self = first;
    first_open_ = first;
    size_window(1);
    refresh();
}

Listing::~Listing() {
    {
        const std::lock_guard lock(mutex_);
        signals_.abandoned.store(true, std::memory_order_relaxed);
    }
    ring(every_thread);
    workers_.join();
    writer_.end();
}

void Listing::run(Position& board) {
    if (setup_.rules.workers_after.count() == 0) tick();  // the workers start at once
    work(board, true);
    workers_.join();
    // The walk is over: while the outputs drain, only the line moves on,
    // and no worker starts.
    writer_.write_out([this] { tell_written(); });
    writer_.end();
    if (failure_) std::rethrow_exception(failure_);
}

// Once the run fails, or the outputs end the listing, every search ends at
// its next level.
bool Listing::ending() const {
    return stop_asked() || signals_.abandoned.load(std::memory_order_relaxed) || writer_.ended() ||
           writer_.console_gone();
}

// Until the outputs have their first block, the threads keep to the walk
// nearest them: a block found further on does not help them before it.
bool Listing::before_first_block() const { return writer_.numbered() == setup_.aim.numbered_before; }

// Takes parts until none is walked or waits: then every block found is
// with the writer.
void Listing::work(Position& board, bool main_thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (Slot* slot = take_part(main_thread)) {
            lock.unlock();
            while (slot != nullptr) slot = walk(*slot, board, main_thread);
            lock.lock();
            continue;
        }
        if (first_open_ == slots_.end()) break;  // every part is walked
        // A worker beyond those allowed waits, and is not idle: no part is
        // handed on for it.
        const bool may_take = main_thread || workers_walking_ < workers_allowed_;
        if (may_take) ++idle_;
        refresh();
        const std::uint64_t rung = rung_.load(std::memory_order_acquire);
        lock.unlock();
        wait_for_bell(rung, main_thread ? main_looks_again : looks_again);
        if (main_thread) tick();
        lock.lock();
        if (may_take) --idle_;
        refresh();
    }
    ring(every_thread);
}

// Under the lock: the part this thread walks next, if one may be taken.
Listing::Slot* Listing::take_part(bool main_thread) {
    forget_passed();
    const auto slot = next_to_take();
    if (slot == slots_.end() || (!main_thread && workers_walking_ >= workers_allowed_)) return nullptr;
    if (!main_thread) ++workers_walking_;
    if (slot->nearest) --nearest_waiting_;
    slot->state = Slot::State::walking;
    held_ += setup_.flow.budget;
    refresh();
    if (idle_ > 0 && next_to_take() != slots_.end()) ring(1);
    return &*slot;
}

// Under the lock: the first part waiting that may be taken. While what the
// parts taken hold leaves room in the window, any; else the part at the
// head of the order, which the outputs wait for, and, while they hold less
// than the window and two budgets for each thread, those handed on by the
// part the outputs wait for next, which help it. Until a first block has
// come, only the head and the nearest part of each hand-on: the others,
// shallower rests of the walk, come after the first block in the order
// unless the head's part holds none, and a thread left without a part has
// the head, or a part nearest it, hand on more of the walk there instead.
// Once the listing is ending, any, so that its stream ends (it is not
// walked).
Listing::Slots::iterator Listing::next_to_take() {
    const bool open = room_.load(std::memory_order_relaxed) || ending();
    const bool helped = held_ + setup_.flow.budget <= most_held_;
    const bool near_only = before_first_block() && !ending();
    if (near_only && first_open_ != slots_.end() && first_open_->state == Slot::State::waiting) return first_open_;
    // The parts past it are looked through only where one of them may be
    // taken: the window holds many that wait for the first block.
    if (near_only && nearest_waiting_ == 0) return slots_.end();
    // Where only the head may be taken, none past the first part not walked is.
    for (auto slot = first_open_; slot != slots_.end() && (open || helped || slot == first_open_); ++slot) {
        if (slot->state != Slot::State::waiting) continue;
        // What the outputs are at is always taken; until a first block, so is
        // the first part not walked, all before it holding none.
        const bool head = slot == slots_.begin() || (near_only && slot == first_open_);
        if (near_only && !head && !slot->nearest) continue;
        if (open || head || (helped && slot->helps_first)) return slot;
    }
    return slots_.end();
}

// Under the lock, after every change: the part the outputs wait for next,
// whether the window has room, and the threads that wait, as the searches
// see them.
void Listing::refresh() {
    while (first_open_ != slots_.end() && first_open_->state == Slot::State::done) ++first_open_;
    const auto first = first_open_;
    const bool walked = first != slots_.end() && first->state == Slot::State::walking;
    first_walked_.store(walked ? &*first : nullptr, std::memory_order_relaxed);
    const bool room = held_ + setup_.flow.budget <= window_bytes_;
    room_.store(room, std::memory_order_relaxed);
    const bool wanted = walked && held_ + setup_.flow.budget <= most_held_ && !ending();
    signals_.wanted.store(wanted ? idle_ : 0, std::memory_order_relaxed);
}

// Under the lock: the parts `rest`, handed on by `slot`'s walk, wait right
// after it, in their order.
void Listing::hand_on(Slot& slot, std::vector<Part> rest) {
    const bool helps_first = slot.helps_first || first_walked_.load(std::memory_order_relaxed) == &slot;
    const std::vector<Stream*> streams = writer_.insert_after(*slot.stream, rest.size());
    auto at = slot.self;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        at = slots_.emplace(std::next(at), std::move(rest[i]), streams[i]);
        at->self = at;
        at->helps_first = helps_first;
        at->nearest = i == 0;
    }
    if (!rest.empty()) ++nearest_waiting_;
    refresh();
}

// Handing the rest on costs a search for each figure of the part's
// sequence; it is worth it while that costs less than the blocks of the
// budget took to find.
bool Listing::ends_over_budget(const Part& part) const {
    const auto figures = static_cast<std::uint64_t>(std::max(setup_.parts.amount - part.prefix, 0));
    return setup_.jobs > 1 &&
           figures * setup_.set_up_levels <= 16 * setup_.flow.budget / std::max<std::size_t>(setup_.block_bytes, 1);
}

// Walks one part into its stream, and the parts after it that no one else
// takes; the rest of a part that ended at its budget waits right after it.
// Memory run out ends every search, the board emptied of what the search
// left on it. Returns the part the thread takes next, if any, taken as this
// one is done, so that a thread goes from part to part with one lock.
Listing::Slot* Listing::walk(Slot& slot, Position& board, bool main_thread) {
    BlockSink sink(writer_, *slot.stream,
                   {setup_.flow, false, setup_.parts.side, &policy_,
                    main_thread ? std::function<void()>([this] { tick(); }) : std::function<void()>()});
    bool complete = true;
    Slot* next = nullptr;
    for (bool more = true; more;) {
        sink.end_over_budget(ends_over_budget(slot.part));
        PartWalk walk(setup_.parts, slot.part);
        PartSplitter splitter(*this, slot, walk, sink, main_thread);
        std::vector<Part> rest;
        try {
            if (!ending())
                walk.walk({setup_.parts.side, setup_.parts.amount, sink, board, setup_.parts.tables, &splitter});
            complete = !ending();
            if (complete && sink.over_budget()) rest = walk.hand_on(sink.last_block());
        } catch (...) {
            board.reset(setup_.parts.side);
            fail(std::current_exception());
            complete = false;
            rest.clear();
        }
        const std::lock_guard lock(mutex_);
        if (!rest.empty()) hand_on(slot, std::move(rest));
        more = complete && !sink.over_budget() && take_next_into(slot);
        if (!more) {
            slot.state = Slot::State::done;
            slot.held = sink.bytes();
            held_ = held_ - setup_.flow.budget + slot.held;
            if (!main_thread) --workers_walking_;
            refresh();
            next = take_part(main_thread);  // first what the part done lets be taken
        }
    }
    sink.finish(complete);
    return next;
}

// Under the lock: the part right after `slot`'s, where no one has taken it
// and no thread waits for one, is walked into the same stream: small parts
// side by side then cost the outputs one stream.
bool Listing::take_next_into(Slot& slot) {
    const auto next = std::next(slot.self);
    if (next == slots_.end() || next->state != Slot::State::waiting) return false;
    // Where a thread waits, it may take the part instead, unless the part
    // is one of those of a figure's last few, which hold few blocks.
    if (idle_ > 0 && next->part.prefix + few_left < setup_.parts.amount) return false;
    writer_.merge_next(*slot.stream);
    if (next->nearest) --nearest_waiting_;
    slot.part = std::move(next->part);
    slots_.erase(next);
    return true;
}

// The first failure is kept for the main thread; every search ends.
void Listing::fail(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    signals_.abandoned.store(true, std::memory_order_relaxed);
    refresh();
    ring(every_thread);
}

void Listing::tell_written() const {
    if (setup_.tick) setup_.tick(writer_.numbered());
}

// On the main thread: the line moves on, and workers start, or fewer walk,
// as the policy has it.
void Listing::tick() {
    tell_written();
    if (setup_.jobs <= 1 || !writer_.threaded() || ending()) return;
    const ListingPolicy::Step step = policy_.step(writer_.found(), writer_.waited_for_searches(), workers_.started());
    if (step.walking != workers_allowed_) {
        const std::lock_guard lock(mutex_);
        workers_allowed_ = step.walking;
        refresh();
    }
    if (step.start > 0) start_workers(step.start);
}

// On the main thread, with no lock held: the window grows with the threads
// that take its parts.
void Listing::start_workers(int count) {
    workers_.start(count);
    const std::lock_guard lock(mutex_);
    size_window(workers_.started() + 1);
    refresh();
    ring(every_thread);
}

// Under the lock: a window of twice the threads and 12 parts, unless the
// set-up fixes it, and room for each thread to help the head beside it. The
// parts that the threads walk hold each a budget in it: more parts of a
// smaller budget leave more of the same bytes to the parts done, which the
// head then reaches without waiting for them. The help has two budgets a
// thread: where the head's part is the slow one, the window is soon full
// of the parts done behind it, and a helper's part still holds its blocks
// once done; with two, each thread takes a second part of the head's
// before the head has to move on.
void Listing::size_window(int threads) {
    const auto parts = setup_.window > 0 ? setup_.window : 2 * static_cast<std::size_t>(threads) + 12;
    window_bytes_ = parts * setup_.flow.budget;
    most_held_ = window_bytes_ + 2 * static_cast<std::size_t>(threads) * setup_.flow.budget;
}

// Under the lock: the streams the writer has passed go back to it, and the
// window moves on.
void Listing::forget_passed() {
    const std::uint64_t passed = writer_.passed();
    if (popped_ == passed) return;
    for (; popped_ < passed && !slots_.empty(); ++popped_) {
        held_ -= slots_.front().held;
        writer_.give_back(*slots_.front().stream);
        slots_.pop_front();
    }
    refresh();
}

// Wakes up to `threads` of those that wait for a part. The bell has a lock
// of its own, held only for the ring, so that the writer's thread, which
// rings it as the head moves on, never waits on the listing's lock; and it
// is taken only where a thread waits on it: a thread counts itself in
// before it looks at the bell, a ring counts after it rings, so that one
// of the two sees the other.
void Listing::ring(int threads) {
    rung_.fetch_add(1);
    const int waiting = at_bell_.load();
    if (waiting == 0) return;
    { const std::lock_guard lock(bell_); }
    if (threads >= waiting)
        bell_rung_.notify_all();
    else
        for (int i = 0; i < threads; ++i) bell_rung_.notify_one();
}

// Until the bell rings after `rung`, or for `longest`.
void Listing::wait_for_bell(std::uint64_t rung, std::chrono::milliseconds longest) {
    std::unique_lock lock(bell_);
    at_bell_.fetch_add(1);
    bell_rung_.wait_for(lock, longest, [&] { return rung_.load() != rung; });
    at_bell_.fetch_sub(1);
}

}  // namespace chess
