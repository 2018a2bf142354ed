#include "workers/count_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "board/reporter.h"
#include "signals/stop.h"

namespace chess {

namespace {

// How often a waiting thread looks again at the stop, and the main thread
// at the progress line.
constexpr std::chrono::milliseconds look_again{50};

// What the producer keeps cut ahead for each thread before it counts a part
// itself.
constexpr std::size_t parts_ahead = 4;

// The bounds of `pieces` ranges that cut `keys`, of a board of `all` keys,
// into about equal work for `figures` figures, the first in the range and
// the rest at later keys: the figures after one at key k have about
// (all - k)^(figures - 1) ways to stand, so that early keys hold the most.
std::vector<int> cut_keys(KeyRange keys, int all, int figures, int pieces) {
    const double power = std::clamp(figures, 1, 8);
    const double from = std::pow(all - keys.begin, power), to = std::pow(std::max(all - keys.end, 0), power);
    std::vector<int> cuts{keys.begin};
    for (int i = 1; i < pieces; ++i) {
        const double behind = from - (from - to) * i / pieces;
        const int cut = all - static_cast<int>(std::lround(std::pow(behind, 1 / power)));
        if (cut > cuts.back() && cut < keys.end) cuts.push_back(cut);
    }
    cuts.push_back(keys.end);
    return cuts;
}

// Each placement of the first figures of a walk cut at that depth, the
// prefix of a part, handed on with its place in the search's order, from 0;
// the walk ends once `take` declines. The figures are cells in key order.
class Prefixes final : public Reporter {
public:
    Prefixes(const PartsOf& parts, const std::function<bool(Part, std::size_t)>& take) : parts_(parts), take_(take) {}

    bool report(Position& board) override {
        std::vector<int> cells = cells_standing(board, parts_.side);
        std::sort(cells.begin(), cells.end(), [&](int a, int b) {
            return parts_.walker.key_of(a, parts_.side) < parts_.walker.key_of(b, parts_.side);
        });
        return take_(Part::extending(std::move(cells)), found_++);
    }
    std::size_t found() const { return found_; }

private:
    const PartsOf& parts_;
    const std::function<bool(Part, std::size_t)>& take_;
    std::size_t found_ = 0;
};

// The walk cut at `depth` figures, pruning all the same for the whole
// amount, so that nearly every placement it hands on leads to a result.
std::size_t walk_cut(const PartsOf& parts, Position& board, Splitter& looks, int depth,
                     const std::function<bool(Part, std::size_t)>& take) {
    Prefixes prefixes(parts, take);
    Task task{parts.side, parts.amount, prefixes, board, parts.tables, &looks};
    task.cut_depth = depth;
    parts.walker.place(task);
    return prefixes.found();
}

}  // namespace

// Counts and writes nothing: no block is taken for a placement.
class CountRun::Counter final : public Reporter {
public:
    explicit Counter(std::atomic<std::uint64_t>& total) : total_(total) {}
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    ~Counter() override { total_.fetch_add(counted_ % added_every, std::memory_order_relaxed); }

    bool report(Position& /*board*/) override {
        if (++counted_ % added_every == 0) total_.fetch_add(added_every, std::memory_order_relaxed);
        return true;
    }
    void report_count(std::uint64_t placements) override { total_.fetch_add(placements, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t>& total_;
    std::uint64_t counted_ = 0;
};

// A count has no order: any search may hand the rest of its work on while
// a thread waits for a part, the largest it has.
class CountRun::CountSplitter final : public Splitter {
public:
    CountSplitter(CountRun& run, PartWalk* walk, bool main_thread)
        : Splitter(run.signals_), run_(run), walk_(walk), main_thread_(main_thread) {}

    bool take(std::vector<int> through) override {
        if (walk_ == nullptr) return false;
        const std::lock_guard lock(run_.mutex_);
        if (run_.idle_ == 0 || !run_.parts_.empty()) return false;
        return run_.hand_on(walk_->hand_on(std::move(through)));
    }
    bool taking() const override { return walk_ != nullptr; }
    bool hands_on() const override { return walk_ != nullptr && run_.setup_.jobs > 1; }
    void look() override {
        if (main_thread_ && run_.setup_.tick) run_.setup_.tick(run_.counted());
    }

private:
    CountRun& run_;
    PartWalk* walk_;  // none: the producer's walks, which hand nothing on
    bool main_thread_;
};

CountRun::CountRun(Setup setup)
    : setup_(std::move(setup)),
      counted_by_(setup_.parts),
      workers_(setup_.parts.side, [this](Position& board) { work(board, false); }) {
    if (setup_.count_walk != nullptr) counted_by_.walker.place = setup_.count_walk;
}

CountRun::~CountRun() {
    {
        const std::lock_guard lock(mutex_);
        signals_.abandoned.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    workers_.join();
}

// A count cut ahead has the producer walk `board` first, the threads
// counting what it cuts meanwhile; else the whole walk is the first part.
// The main thread then counts on `board`, empty again, beside the workers.
void CountRun::run(Position& board) {
    if (setup_.enough == 0) {
        const std::lock_guard lock(mutex_);
        for (Part& mine : setup_.share(Part::extending({}), 0)) parts_.push_back(std::move(mine));
    }
    if (setup_.jobs > 1) workers_.start(setup_.jobs - 1);
    try {
        if (setup_.enough > 0) produce(board);
    } catch (...) {
        board.reset(setup_.parts.side);
        fail(std::current_exception());
    }
    {
        const std::lock_guard lock(mutex_);
        produced_ = true;
        update_wanted();
    }
    changed_.notify_all();
    work(board, true);
    workers_.join();
    if (failure_) std::rethrow_exception(failure_);
}

bool CountRun::ending() const { return stop_asked() || signals_.abandoned.load(std::memory_order_relaxed); }

Position& CountRun::own_board() {
    if (!own_board_) {
        own_board_ = std::make_unique<Position>();
        own_board_->reset(setup_.parts.side);
    }
    return *own_board_;
}

// The parts cut ahead are the placements of the fewest first figures, from
// 1 and at most amount - 1, that number `enough` or more (counted by walks
// cut there, ended once they have found that many; a walk cut at one depth
// that finds none has no deeper ones either), or the whole walk where the
// amount is 1 or less: the same on every machine and for every number of
// threads. The producer is the first to stop on a stop: its walk ends at
// its next level, and nothing more is cut.
void CountRun::produce(Position& board) {
    CountSplitter looks(*this, nullptr, true);
    const PartsOf& parts = setup_.parts;
    int depth = 0;
    for (int d = 1; d < parts.amount; ++d) {
        const std::size_t found =
            walk_cut(parts, board, looks, d, [&](const Part&, std::size_t index) { return index + 1 < setup_.enough; });
        depth = d;
        if (found >= setup_.enough || found == 0 || stop_asked()) break;
    }
    const std::function<bool(Part, std::size_t)> deal = [&](Part part, std::size_t index) {
        auto shared = setup_.share(std::move(part), index);
        for (Part& mine : shared) take(std::move(mine));
        return !ending();
    };
    if (depth == 0)
        deal(Part::extending({}), 0);
    else
        walk_cut(parts, board, looks, depth, deal);
}

// A part cut ahead waits for a worker; where enough wait already, the main
// thread counts the oldest itself, so that nothing waits for a worker that
// never started.
void CountRun::take(Part part) {
    std::unique_lock lock(mutex_);
    while (parts_.size() >= parts_ahead * static_cast<std::size_t>(setup_.jobs) && !ending()) {
        // The board first: where there is no memory for it, the part stays
        // for a worker, and none waits for a walk that never began.
        Position& mine = own_board();
        Part oldest = std::move(parts_.front());
        parts_.pop_front();
        ++walking_;
        lock.unlock();
        walk(oldest, mine, true);
        lock.lock();
        --walking_;
    }
    parts_.push_back(std::move(part));
    update_wanted();
    lock.unlock();
    changed_.notify_one();
}

// Takes parts until the producer is done and none is left or walked.
void CountRun::work(Position& board, bool main_thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!parts_.empty()) {
            Part part = std::move(parts_.front());
            parts_.pop_front();
            ++walking_;
            update_wanted();
            lock.unlock();
            walk(part, board, main_thread);
            lock.lock();
            --walking_;
            update_wanted();
            continue;
        }
        if (produced_ && walking_ == 0) break;
        ++idle_;
        update_wanted();
        changed_.wait_for(lock, look_again);
        --idle_;
        update_wanted();
        if (!main_thread || !setup_.tick) continue;
        lock.unlock();
        setup_.tick(counted());
        lock.lock();
    }
    changed_.notify_all();
}

// After a stop or a failure a part is not walked at all.
void CountRun::walk(const Part& part, Position& board, bool main_thread) {
    if (ending()) return;
    PartWalk walk(counted_by_, part);
    CountSplitter splitter(*this, setup_.count_walk != nullptr ? nullptr : &walk, main_thread);
    Counter counter(counted_);
    try {
        walk.walk({setup_.parts.side, setup_.parts.amount, counter, board, setup_.parts.tables, &splitter});
    } catch (...) {
        board.reset(setup_.parts.side);
        fail(std::current_exception());
    }
}

// Under the lock: the rest handed on, its shallowest part, which holds the
// most, cut by its keys into a piece for each thread that waits and one for
// the thread that hands it on, which soon ends what it keeps: they all count
// at once, none waiting for a search to walk a while before it hands on
// more. A piece that cannot hold the figures left is none.
bool CountRun::hand_on(std::vector<Part> rest) {
    if (!rest.empty()) {
        const Part widest = std::move(rest.back());
        rest.pop_back();
        const PartsOf& parts = setup_.parts;
        const int left = parts.amount - widest.prefix;
        const std::vector<int> cuts = cut_keys(widest.keys, parts.walker.keys_of(parts.side), left, idle_ + 1);
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            if (i == 0 || parts.walker.may_hold(*parts.tables, parts.side, cuts[i], left))
                rest.push_back({widest.figures, widest.prefix, {cuts[i], cuts[i + 1]}});
    }
    for (Part& part : rest) parts_.push_back(std::move(part));
    update_wanted();
    // Each waiting thread has a piece: wake them all, not one of them for
    // the others to find theirs only as their waits time out.
    if (rest.size() > 1)
        changed_.notify_all();
    else
        changed_.notify_one();
    return true;
}

// Under the lock: the threads that wait, once nothing is left to take.
void CountRun::update_wanted() {
    signals_.wanted.store(parts_.empty() && !ending() ? idle_ : 0, std::memory_order_relaxed);
}

void CountRun::fail(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    signals_.abandoned.store(true, std::memory_order_relaxed);
    update_wanted();
}

}  // namespace chess
