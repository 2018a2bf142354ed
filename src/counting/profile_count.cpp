#include "counting/profile_count.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "counting/modular.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

// The numbers of figures that the first `cells` cells may hold on the way to
// `amount`: at least what the rest cannot take, at most what they can. The
// first i cells hold as many as the last i, turned half a turn.
std::pair<int, int> figures_range(const ProfileCount& count, int cells) {
    const int all = count.n * count.n;
    const int low = std::max(0, count.amount - count.room[static_cast<std::size_t>(cells)]);
    const int high = std::min(count.amount, count.room[static_cast<std::size_t>(all - cells)]);
    return {low, high};
}

// One cell after another: each state either leaves the cell empty or, when
// no figure of its window attacks it, puts a figure on it; the window moves
// on by one cell, and two states that differed only in the cell that leaves
// it become one. States are kept sorted: those without the leaving cell
// come first, and each of the two runs gives its next states in rising
// order, so the next ones come merged in order. What a state holds is the
// tally's: it opens an entry for each next state, adds into it what each
// state that leads there holds (a figure on the cell or not), and keeps
// the entry or drops it. False where the tally gave up; true also where no
// placement can reach the amount, which the tally has been told.
template <class Tally>
bool walk_cells(const ProfileCount& count, Tally& tally) {
    const int n = count.n, cells = n * n;
    const u64 full = (u64{1} << count.shape.window) - 1;
    const u64 leaving = u64{1} << (count.shape.window - 1);
    for (int i = 0; i < cells; ++i) {
        // A large table takes seconds: a stop ends it between two cells,
        // and the progress line moves on there.
        if (!tally.go_on()) return false;
        moving_on();
        const u64 attacked = count.shape.attacked_behind(n, i / n, i % n);
        const auto [low, high] = figures_range(count, i + 1);
        if (high < low) {
            tally.none_reach();
            return true;
        }
        tally.begin_cell(i + 1, low, high - low + 1);
        const std::vector<u64>& states = tally.states();
        const auto split =
            static_cast<std::size_t>(std::lower_bound(states.begin(), states.end(), leaving) - states.begin());
        std::size_t streams[2] = {0, split};
        const std::size_t ends[2] = {split, states.size()};
        int halves[2] = {0, 0};  // 0: the empty cell's next state, 1: the figure's
        const auto next_of = [&](int stream) {
            return ((states[streams[stream]] << 1) & full) | static_cast<u64>(halves[stream]);
        };
        const auto advance = [&](int stream) {
            if (halves[stream] == 0 && (states[streams[stream]] & attacked) == 0) {
                halves[stream] = 1;
                return;
            }
            halves[stream] = 0;
            ++streams[stream];
        };
        while (streams[0] < ends[0] || streams[1] < ends[1]) {
            const bool from_low = streams[0] < ends[0];
            const bool from_high = streams[1] < ends[1];
            const u64 state = from_low && from_high ? std::min(next_of(0), next_of(1)) : next_of(from_low ? 0 : 1);
            tally.open();
            for (int stream = 0; stream < 2; ++stream) {
                if (streams[stream] >= ends[stream] || next_of(stream) != state) continue;
                tally.add(streams[stream], halves[stream]);
                advance(stream);
            }
            tally.close(state);
        }
        if (!tally.end_cell()) return false;
    }
    return true;
}

// What a table takes at its largest, as a layer after another comes into
// one of its two vectors in turn, each kept from one cell to the next
// wherever it is large enough and else given back for one just as large as
// needed.
class TableSize {
public:
    void add_layer(u64 entries) {
        held_[turn_] = std::max(held_[turn_], entries);
        largest_ = std::max(largest_, held_[0] + held_[1]);
        turn_ ^= 1;
    }
    u64 bytes() const { return largest_ * sizeof(u64); }

private:
    u64 held_[2] = {0, 0};
    u64 largest_ = 0;
    int turn_ = 0;
};

// The entries a layer of `states` takes for `width` numbers of figures:
// one more than its states, as the next state's entry is open before it is
// kept or dropped.
std::size_t entries(std::size_t states, std::size_t width) { return (states + 1) * width; }

// Words of bits enough for `bits` bits.
std::size_t words_for(int bits) { return (static_cast<std::size_t>(bits) + 63) / 64; }

// The word `i` of a run of `words` words, none beyond its ends.
u64 word_at(const u64* words, std::ptrdiff_t count, std::ptrdiff_t i) { return i >= 0 && i < count ? words[i] : 0; }

// into |= from shifted `offset` bits up (down where negative), kept to the
// first `into_bits` bits.
void or_shifted(const u64* from, std::size_t from_words, u64* into, int into_bits, int offset) {
    const auto count = static_cast<std::ptrdiff_t>(from_words);
    const std::size_t into_words = words_for(into_bits);
    for (std::size_t w = 0; w < into_words; ++w) {
        // Bit b of `into` is bit b - offset of `from`.
        const std::ptrdiff_t start = 64 * static_cast<std::ptrdiff_t>(w) - offset;
        const std::ptrdiff_t word = start >= 0 ? start / 64 : -((63 - start) / 64);
        const auto shift = static_cast<int>(start - 64 * word);
        u64 bits = word_at(from, count, word) >> shift;
        if (shift > 0) bits |= word_at(from, count, word + 1) << (64 - shift);
        into[w] |= bits;
    }
    const int spare = static_cast<int>(64 * into_words) - into_bits;
    if (spare > 0) into[into_words - 1] &= ~u64{0} >> spare;
}

// The walk of the states alone, each with the numbers of figures that its
// counts will have as bits, and the sizes the counts' table will have.
class Reach {
public:
    static constexpr u64 overshoot = 4;

    Reach(u64 budget, std::size_t most_states) : budget_(budget), most_states_(most_states) {
        plan_.states.push_back(1);
        states_ = {0};
        numbers_ = {1};
        state_entries_.add_layer(1);
        count_entries_.add_layer(1);
        measure();
    }

    bool go_on() const { return !stop_asked(); }
    const std::vector<u64>& states() const { return states_; }
    void begin_cell(int /*cells*/, int low, int width) {
        next_low_ = low;
        next_width_ = width;
        next_states_.clear();
        next_numbers_.clear();
    }
    void open() { next_numbers_.resize(next_numbers_.size() + words_for(next_width_), 0); }
    void add(std::size_t from, int figure) {
        const std::size_t words = words_for(width_);
        or_shifted(numbers_.data() + from * words, words,
                   next_numbers_.data() + next_numbers_.size() - words_for(next_width_), next_width_,
                   low_ + figure - next_low_);
    }
    void close(u64 state) {
        const auto entry = next_numbers_.end() - static_cast<std::ptrdiff_t>(words_for(next_width_));
        if (std::all_of(entry, next_numbers_.end(), [](u64 bits) { return bits == 0; }))
            next_numbers_.erase(entry, next_numbers_.end());
        else
            next_states_.push_back(state);
    }
    // False once the table is known to need more than a few times the
    // budget (enough to tell how far from fitting it is, and no longer a
    // walk than for a table that just fits), or this walk itself more; or
    // once it has more states than the shape's most.
    bool end_cell() {
        std::swap(states_, next_states_);
        std::swap(numbers_, next_numbers_);
        low_ = next_low_;
        width_ = next_width_;
        plan_.states.push_back(states_.size());
        state_entries_.add_layer(states_.size());
        count_entries_.add_layer(entries(states_.size(), static_cast<std::size_t>(width_)));
        measure();
        const u64 own =
            (states_.capacity() + next_states_.capacity() + numbers_.capacity() + next_numbers_.capacity()) *
            sizeof(u64);
        plan_.whole = (plan_.state_bytes + plan_.count_bytes) / overshoot <= budget_ && own <= budget_;
        plan_.crowded = states_.size() > most_states_;
        return plan_.whole && !plan_.crowded;
    }
    void none_reach() {}

    ProfilePlan take_plan() { return std::move(plan_); }

private:
    void measure() {
        plan_.state_bytes = state_entries_.bytes();
        plan_.count_bytes = count_entries_.bytes();
    }

    u64 budget_;
    std::size_t most_states_;
    ProfilePlan plan_;
    std::vector<u64> states_, next_states_;
    std::vector<u64> numbers_, next_numbers_;  // [state][words of bits of figures - low]
    TableSize state_entries_, count_entries_;
    int low_ = 0, width_ = 1, next_low_ = 0, next_width_ = 1;
};

// The states walked so far, each with a count for every number of figures
// from `low` to `low + width - 1`, modulo every prime of the group.
struct Layer {
    std::vector<u64> states;
    std::vector<u64> counts;  // [state][prime][figures - low]
    int low = 0, width = 0;
};

// Makes `vector` empty, with room for `size` at least: its memory kept
// where that is enough, else given back before more is taken.
void clear_for(std::vector<u64>& vector, std::size_t size) {
    vector.clear();
    if (vector.capacity() >= size) return;
    vector = std::vector<u64>();
    vector.reserve(size);
}

// The counts modulo a group of primes, in a table sized by the plan.
class Counts {
public:
    Counts(const ProfilePlan& plan, const std::vector<u64>& primes, const std::atomic<bool>& given_up,
           std::atomic<u64>* cells)
        : plan_(plan), primes_(primes), given_up_(given_up), cells_(cells) {
        layer_.states = {0};
        layer_.counts.assign(primes.size(), 1);
        layer_.width = 1;
    }

    bool go_on() const { return !stop_asked() && !given_up_; }
    const std::vector<u64>& states() const { return layer_.states; }
    void begin_cell(int cells, int low, int width) {
        const std::size_t states = plan_.states[static_cast<std::size_t>(cells)];
        next_.low = low;
        next_.width = width;
        clear_for(next_.states, states);
        clear_for(next_.counts, entries(states, entry_size(width)));
    }
    void open() { next_.counts.resize(next_.counts.size() + entry_size(next_.width), 0); }
    // Adds the counts of state `from` into the entry open, each `figure`
    // more figures on.
    void add(std::size_t from, int figure) {
        const int offset = layer_.low + figure - next_.low;
        const int first = std::max(0, -offset), last = std::min(layer_.width, next_.width - offset);
        if (first >= last) return;
        const u64* source = layer_.counts.data() + from * entry_size(layer_.width) + first;
        u64* target = next_.counts.data() + next_.counts.size() - entry_size(next_.width) + first + offset;
        for (const u64 prime : primes_) {
            for (int k = 0; k < last - first; ++k) target[k] = add_mod(target[k], source[k], prime);
            source += layer_.width;
            target += next_.width;
        }
    }
    // A state whose counts are all 0 leads to no placement of the amount.
    void close(u64 state) {
        const auto entry = next_.counts.end() - static_cast<std::ptrdiff_t>(entry_size(next_.width));
        if (std::all_of(entry, next_.counts.end(), [](u64 c) { return c == 0; }))
            next_.counts.erase(entry, next_.counts.end());
        else
            next_.states.push_back(state);
    }
    bool end_cell() {
        std::swap(layer_, next_);
        if (cells_ != nullptr) cells_->fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void none_reach() { layer_ = Layer{}; }

    // The placements of `amount` modulo each prime, the whole board walked.
    std::vector<u64> totals(int amount) const {
        std::vector<u64> sums(primes_.size(), 0);
        const int k = amount - layer_.low;
        if (k < 0 || k >= layer_.width) return sums;
        for (std::size_t s = 0; s < layer_.states.size(); ++s)
            for (std::size_t p = 0; p < primes_.size(); ++p)
                sums[p] =
                    add_mod(sums[p], layer_.counts[s * entry_size(layer_.width) + p * layer_.width + k], primes_[p]);
        return sums;
    }

private:
    std::size_t entry_size(int width) const { return static_cast<std::size_t>(width) * primes_.size(); }

    const ProfilePlan& plan_;
    const std::vector<u64>& primes_;
    const std::atomic<bool>& given_up_;
    std::atomic<u64>* cells_;
    Layer layer_, next_;
};

}  // namespace

std::optional<ProfilePlan> plan_profile(const ProfileCount& count, std::uint64_t budget) {
    Reach reach(budget, count.shape.most_states);
    if (figures_range(count, 0).first > 0) return reach.take_plan();
    if (!walk_cells(count, reach) && stop_asked()) return std::nullopt;
    return reach.take_plan();
}

std::optional<std::vector<std::uint64_t>> profile_count(const ProfileCount& count, const ProfilePlan& plan,
                                                        const std::vector<std::uint64_t>& primes,
                                                        const std::atomic<bool>& given_up,
                                                        std::atomic<std::uint64_t>* cells) {
    Counts counts(plan, primes, given_up, cells);
    if (figures_range(count, 0).first > 0) return std::vector<std::uint64_t>(primes.size(), 0);
    if (!walk_cells(count, counts)) return std::nullopt;
    return counts.totals(count.amount);
}

}  // namespace chess
