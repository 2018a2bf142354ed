// Cut the board into 2 x 2 squares, m = n / 2 to a side: with n^2 / 4 kings
// each square holds exactly one. A king stands in its square's upper or
// lower half, and in its left or right half. Two kings of squares side by
// side attack each other exactly where the left one stands right and the
// right one left, so along each row of squares the kings stand left up to
// some column and right from it on: c_i, from 0 to m, for row i. In the
// same way each column j of squares has its kings upper down to some row,
// r_j. Such thresholds make a placement unless two kings of squares that
// touch at a corner meet: those of squares (i, g) and (i + 1, g + 1) where
// column g is lower by row i (r_g <= i) and column g + 1 still upper in
// row i + 1 (r_{g+1} >= i + 2), while row i is right by column g
// (c_i <= g) and row i + 1 still left in column g + 1 (c_{i+1} >= g + 2):
// a step down of the columns' thresholds between g and g + 1 that crosses
// a step right of the rows' thresholds between i and i + 1. Mirrored, the
// same for a step up crossing a step left.
//
// The count is a transfer over the rows of squares. Its state after row i
// is the set S of columns already lower in row i, and c_i. Going on to row
// i + 1, S grows to any S' that holds it. With c' = c_{i+1} at least c + 2,
// no column g from c to c' - 2 may be a step down: in S, and g + 1 not in
// S'. Column by column, a state either waits for its c, then is open
// (from c on, until c' closes it), then closed; while open it holds one
// bit more, whether the last column was in S. Before c and after c' the
// new row takes any superset of S there: sums over subsets, bit by bit.
// The states that go left instead, c' below c, are the mirror images of
// those going right; the board's own mirror symmetry keeps every row's
// counts symmetric, so one direction is walked and mirrored for the other.
//
// Going down from the top and up from the bottom are alike too, so only
// half the rows are walked: the rows above a cut and those below meet in
// the row at it, the lower half's state in a row being the complement of S
// there, mirrored top to bottom.
//
// All counts are kept modulo one prime; with m rows of states, a row's
// step takes about 3 m^2 / 2 passes over 2^m counts.
#include "counting/kings_tiling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "counting/modular.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

// Squares to a side beyond which no machine's memory holds the table.
constexpr int most_squares = 32;

// into[i] += from[i] for the first `size` counts.
void add_into(u64* into, const u64* from, std::size_t size, u64 prime) {
    for (std::size_t i = 0; i < size; ++i) into[i] = add_mod(into[i], from[i], prime);
}

// Sums over subsets are made bit by bit, and every bit is a pass over the
// counts: those of the low bits go block by block, each block in the
// processor's cache; those of the high bits a few cache lines of each row
// of blocks at a time, a column of rows that fits the cache too. Each count
// then comes from memory about twice, however many bits.
constexpr int block_bits = 13;
constexpr std::size_t column_counts = 32;

// For every set T of the first `bits` bits, v[T] becomes the sum of v[U]
// over the sets U inside T that differ from T only in bits from .. to - 1.
void add_subsets(u64* v, int bits, int from, int to, u64 prime) {
    const std::size_t size = std::size_t{1} << bits;
    const std::size_t block = std::size_t{1} << std::min(bits, block_bits);
    for (std::size_t start = 0; from < std::min(to, block_bits) && start < size; start += block)
        for (int bit = from; bit < std::min(to, block_bits); ++bit) {
            const std::size_t half = std::size_t{1} << bit;
            for (std::size_t low = start; low < start + block; low += 2 * half)
                add_into(v + low + half, v + low, half, prime);
        }
    for (std::size_t column = 0; std::max(from, block_bits) < to && column < block; column += column_counts)
        for (int bit = std::max(from, block_bits); bit < to; ++bit) {
            const std::size_t half = std::size_t{1} << bit;
            for (std::size_t low = 0; low < size; low += 2 * half)
                for (std::size_t row = low; row < low + half; row += block)
                    add_into(v + row + half + column, v + row + column, column_counts, prime);
        }
}

// The set of `bits` columns read from the other side.
std::size_t mirrored(std::size_t set, int bits) {
    std::size_t image = 0;
    for (int bit = 0; bit < bits; ++bit) image |= ((set >> bit) & 1) << (bits - 1 - bit);
    return image;
}

// The counts of one prime: for each c from 0 to m, a count for every set
// S of columns, and what a row's step needs beside them.
class Tiling {
public:
    Tiling(int m, u64 prime, const std::atomic<bool>& given_up)
        : m_(m),
          size_(std::size_t{1} << m),
          prime_(prime),
          given_up_(given_up),
          counts_((static_cast<std::size_t>(m) + 1) * size_),
          waiting_(static_cast<std::size_t>(m + 1) / 2 * size_),
          open_(size_),
          open_after_lower_(size_),
          closing_(size_),
          high_mirror_(std::size_t{1} << (m / 2)),
          low_mirror_(std::size_t{1} << (m - m / 2)) {
        for (std::size_t bits = 0; bits < high_mirror_.size(); ++bits) high_mirror_[bits] = mirrored(bits, m / 2);
        for (std::size_t bits = 0; bits < low_mirror_.size(); ++bits) low_mirror_[bits] = mirrored(bits, m - m / 2);
    }

    // Onto the next row: every state that may follow, counted, in place;
    // false once a stop has come or the count is given up.
    bool next_row();
    // The placements of the whole board, the rows counted so far being the
    // top half and, upside down, the bottom half too (m odd); or, with one
    // more row between them (m even). Nothing on a stop, as next_row().
    std::optional<u64> meet();
    std::optional<u64> meet_across_a_row();

private:
    u64* counts(int c) { return counts_.data() + static_cast<std::size_t>(c) * size_; }
    // The counts of c as a step takes them, once each: before the first
    // row's step every state at all, set only then, so that a stop comes
    // between steps from the start.
    u64* counts_taken(int c) {
        if (first_row_) std::fill(counts(c), counts(c) + size_, 1);
        return counts(c);
    }
    // The states open in the new row as they close at `column`, its c': the
    // new row takes any superset from there on.
    void close_at(int column, u64* into);
    // The open states take column `column` of the new row.
    void open_through(int column);
    bool step_at(int c, u64* staying, u64* closed);
    // Looked at between passes over the counts, where the progress line
    // moves on too.
    bool stopped() const {
        moving_on();
        return stop_asked() || given_up_;
    }
    // into[S] += from[mirror of S].
    void add_mirrored(u64* into, const u64* from) const;
    // The sum of a[S] b[complement of S] over every set S.
    u64 dot_with_complement(const u64* a, const u64* b) const;

    int m_;
    std::size_t size_;
    u64 prime_;
    const std::atomic<bool>& given_up_;
    bool first_row_ = true;
    std::vector<u64> counts_;            // [c][S]
    std::vector<u64> waiting_;           // [c][S] the closed counts of c < m - c, until c's mirror image is done
    std::vector<u64> open_;              // the open states whose last column was not in S ...
    std::vector<u64> open_after_lower_;  // ... and those whose last column was
    std::vector<u64> closing_;
    std::vector<std::size_t> high_mirror_, low_mirror_;  // of the high and the low half of the bits
};

void Tiling::close_at(int column, u64* into) {
    for (std::size_t set = 0; set < size_; ++set) into[set] = add_mod(open_[set], open_after_lower_[set], prime_);
    add_subsets(into, m_, column, m_, prime_);
}

// With the bit of `column` clear in `low` and set in `high`: a state that
// had it in S keeps it; one that had not may take it or, unless its last
// column was in S (a step down would cross), leave it.
void Tiling::open_through(int column) {
    const std::size_t half = std::size_t{1} << column;
    for (std::size_t block = 0; block < size_; block += 2 * half)
        for (std::size_t low = block; low < block + half; ++low) {
            const std::size_t high = low + half;
            const u64 from_low = add_mod(open_[low], open_after_lower_[low], prime_);
            const u64 from_high = add_mod(open_[high], open_after_lower_[high], prime_);
            open_[high] = from_low;
            open_after_lower_[high] = from_high;
            open_after_lower_[low] = 0;
        }
}

// A set S is `high` above `low`, its mirror image the mirrored `low` above
// the mirrored `high`: rows become columns. A cache line of each row is read
// at a time, row after row, and its counts go to the few rows they make,
// which stay in the processor's cache meanwhile.
void Tiling::add_mirrored(u64* into, const u64* from) const {
    const std::size_t lows = low_mirror_.size(), highs = high_mirror_.size();
    const int high_bits = m_ / 2, low_bits = m_ - high_bits;
    constexpr std::size_t line = 8;
    for (std::size_t low = 0; low < lows; low += line)
        for (std::size_t high = 0; high < highs; ++high) {
            const u64* const row = from + (high << low_bits);
            for (std::size_t column = low; column < std::min(low + line, lows); ++column) {
                u64& count = into[(low_mirror_[column] << high_bits) + high_mirror_[high]];
                count = add_mod(count, row[column], prime_);
            }
        }
}

u64 Tiling::dot_with_complement(const u64* a, const u64* b) const {
    u64 sum = 0;
    for (std::size_t set = 0; set < size_; ++set)
        sum = add_mod(sum, mul_mod(a[set], b[size_ - 1 - set], prime_), prime_);
    return sum;
}

// Column c of the new row: the states waiting for it (their c) open there,
// having taken supersets below it, and those that stay (c' = c) take any
// superset at all; the open ones may close there, into `closed`. The
// counts of c come in `staying` and leave as those that stay. A stop is
// looked for between the sums over subsets, each a pass over the counts
// for every bit.
bool Tiling::step_at(int c, u64* staying, u64* closed) {
    if (stopped()) return false;
    close_at(c, closed);
    if (stopped()) return false;
    add_subsets(staying, m_, 0, c, prime_);
    if (c < m_) add_into(open_.data(), staying, size_, prime_);
    if (stopped()) return false;
    add_subsets(staying, m_, c, m_, prime_);
    if (c < m_) open_through(c);
    return true;
}

// Of what closes going right, the mirror image goes left, into the
// mirrored c: there at once where that c is done, else once it is.
bool Tiling::next_row() {
    std::fill(open_.begin(), open_.end(), 0);
    std::fill(open_after_lower_.begin(), open_after_lower_.end(), 0);
    for (int c = 0; c <= m_; ++c) {
        const int mirrored = m_ - c;
        u64* closed = c < mirrored ? waiting_.data() + static_cast<std::size_t>(c) * size_ : closing_.data();
        u64* staying = counts_taken(c);
        if (!step_at(c, staying, closed)) return false;
        add_into(staying, closed, size_, prime_);
        if (c > mirrored) {
            add_mirrored(counts(mirrored), closed);
            add_mirrored(staying, waiting_.data() + static_cast<std::size_t>(mirrored) * size_);
        } else if (c == mirrored) {
            add_mirrored(staying, closed);
        }
    }
    first_row_ = false;
    return true;
}

std::optional<u64> Tiling::meet() {
    u64 total = 0;
    for (int c = 0; c <= m_; ++c) {
        const u64* both = counts_taken(c);
        total = add_mod(total, dot_with_complement(both, both), prime_);
    }
    return total;
}

// As next_row(), with the row's counts kept for the lower half and each new
// count met with them as it is made; the two directions alike give the
// closed counts twice.
std::optional<u64> Tiling::meet_across_a_row() {
    std::fill(open_.begin(), open_.end(), 0);
    std::fill(open_after_lower_.begin(), open_after_lower_.end(), 0);
    std::vector<u64> staying(size_);
    u64 total = 0;
    for (int c = 0; c <= m_; ++c) {
        const u64* lower = counts_taken(c);
        std::copy(lower, lower + size_, staying.begin());
        if (!step_at(c, staying.data(), closing_.data())) return std::nullopt;
        add_into(staying.data(), closing_.data(), size_, prime_);
        add_into(staying.data(), closing_.data(), size_, prime_);
        total = add_mod(total, dot_with_complement(staying.data(), lower), prime_);
    }
    return total;
}

}  // namespace

std::uint64_t kings_tiling_bytes(int n) {
    const int m = n / 2;
    if (m > most_squares) return std::numeric_limits<std::uint64_t>::max();
    // The counts for every c, the closed ones waiting for their mirror
    // image, and four vectors more.
    const auto vectors = static_cast<std::uint64_t>(m + 1) + static_cast<std::uint64_t>(m + 1) / 2 + 4;
    return (std::uint64_t{1} << m) * vectors * sizeof(u64);
}

// Each row's c and each column's r, from 0 to m, make every placement.
int kings_tiling_bits(int n) {
    const int m = n / 2;
    return static_cast<int>(std::ceil(2.0 * m * std::log2(m + 1.0))) + 1;
}

int kings_tiling_rows(int n) { return (n / 2 + 1) / 2; }

std::optional<std::uint64_t> kings_tiling_count(int n, std::uint64_t prime, const std::atomic<bool>& given_up,
                                                std::atomic<std::uint64_t>* rows) {
    const int m = n / 2;
    Tiling tiling(m, prime, given_up);
    const auto done = [rows] {
        if (rows != nullptr) rows->fetch_add(1, std::memory_order_relaxed);
    };
    // The top half's rows, the first of them any state at all: m odd, as
    // many rows as the bottom half's, (m + 1) / 2; m even, m / 2 on either
    // side of one between.
    for (int row = 1; row < (m + 1) / 2; ++row) {
        if (!tiling.next_row()) return std::nullopt;
        done();
    }
    auto total = m % 2 == 1 ? tiling.meet() : tiling.meet_across_a_row();
    done();
    return total;
}

}  // namespace chess
