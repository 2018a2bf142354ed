// Every placement of n queens has one queen on each edge line: the top row,
// the bottom row, the left and the right column (a corner queen on two of
// them). Those queens, the edge, are placed first. The eight symmetries of
// the square map edges onto edges, and the placements that complete an edge
// onto those that complete its image; so only the first edge of each class
// (the least by its four places) is completed, each completion counted as
// many times as the class has edges. Of the completions, those that a
// symmetry keeping the edge also keeps are counted apart, which gives the
// classes of placements by Burnside's lemma: a class of edges holds, of
// each class of placements over it, the classes of its completions under
// the symmetries that keep it, the mean of the completions each keeps.
//
// An edge that no symmetry keeps is completed by a join: the placements of
// the upper half of the rows left and those of the lower half, each sorted
// by its columns, are paired where their columns make up the columns left
// and their diagonals are apart (an edge whose lower half has too many
// placements split first by the cells of a row). Where that still takes
// too much memory, and for the edges that a symmetry keeps (whose
// completions are looked at one by one), the rows left are walked from the
// middle outwards, alternately, which cuts dead ends soonest. Columns and both diagonals of the board
// are words of bits, a diagonal's bit its index r + c or c - r + n - 1.
#include "counting/queens_classes.h"

#include <pthread.h>
#include <sys/mman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "counting/memory_budget.h"
#include "signals/stop.h"

namespace chess {

namespace {

using u64 = std::uint64_t;

constexpr int symmetries = 8;

// Counts the pairs of two lists of placements that share no bit.
using Disjoint = u64 (*)(const u64*, std::size_t, const u64*, std::size_t);

struct Cell {
    int row = 0, column = 0;
};

bool attack(Cell a, Cell b) {
    return a.row == b.row || a.column == b.column || a.row + a.column == b.row + b.column ||
           a.row - a.column == b.row - b.column;
}

// Symmetry g of the square of side n: 0 none, 1 to 3 the quarter turns,
// 4 to 7 the reflections.
Cell image(Cell cell, int g, int n) {
    const int r = cell.row, c = cell.column, m = n - 1;
    switch (g) {
        case 1:
            return {c, m - r};
        case 2:
            return {m - r, m - c};
        case 3:
            return {m - c, r};
        case 4:
            return {r, m - c};
        case 5:
            return {m - r, c};
        case 6:
            return {c, r};
        case 7:
            return {m - c, m - r};
        default:
            return cell;
    }
}

// An edge by its four places: the columns of the top and bottom rows'
// queens, the rows of the left and right columns' queens.
using Places = std::array<int, 4>;

// The queens of an edge, a corner queen once; none where two of them
// attack each other or the places disagree about a corner.
std::vector<Cell> edge_queens(const Places& places, int n) {
    const int m = n - 1;
    const auto [top, bottom, left, right] = places;
    if ((top == 0) != (left == 0) || (top == m) != (right == 0) || (bottom == 0) != (left == m) ||
        (bottom == m) != (right == m))
        return {};
    std::vector<Cell> queens;
    for (const Cell cell : {Cell{0, top}, Cell{m, bottom}, Cell{left, 0}, Cell{right, m}}) {
        bool same = false, attacked = false;
        for (const Cell queen : queens) {
            same = same || (queen.row == cell.row && queen.column == cell.column);
            attacked = attacked || attack(queen, cell);
        }
        if (same) continue;
        if (attacked) return {};
        queens.push_back(cell);
    }
    return queens;
}

Places places_of(const std::vector<Cell>& queens, int n) {
    Places places{};
    for (const Cell queen : queens) {
        if (queen.row == 0) places[0] = queen.column;
        if (queen.row == n - 1) places[1] = queen.column;
        if (queen.column == 0) places[2] = queen.row;
        if (queen.column == n - 1) places[3] = queen.row;
    }
    return places;
}

// A first edge of its class: its queens, how many edges its class holds,
// and the symmetries other than none that keep it (bit g for symmetry g).
struct Piece {
    std::vector<Cell> queens;
    int weight = 0;
    unsigned kept_by = 0;
};

// The first edges of their classes, by their places in increasing order.
std::vector<Piece> pieces_of(int n) {
    std::vector<Piece> pieces;
    Places places{};
    for (places[0] = 0; places[0] < n; ++places[0])
        for (places[1] = 0; places[1] < n; ++places[1])
            for (places[2] = 0; places[2] < n; ++places[2])
                for (places[3] = 0; places[3] < n; ++places[3]) {
                    const std::vector<Cell> queens = edge_queens(places, n);
                    if (queens.empty()) continue;
                    Piece piece{queens, 0, 0};
                    int keeping = 1;
                    bool first = true;
                    for (int g = 1; g < symmetries && first; ++g) {
                        std::vector<Cell> images;
                        images.reserve(queens.size());
                        for (const Cell queen : queens) images.push_back(image(queen, g, n));
                        const Places seen = places_of(images, n);
                        first = !(seen < places);
                        if (seen == places) {
                            ++keeping;
                            piece.kept_by |= 1U << g;
                        }
                    }
                    if (!first) continue;
                    piece.weight = symmetries / keeping;
                    pieces.push_back(std::move(piece));
                }
    return pieces;
}

// What every thread shares: the pieces of this part, the next to take, the
// counts so far, and whether to go on.
struct Shared {
    int n = 0;
    bool join = true;                             // pieces counted by joining their halves where they fit
    std::atomic<std::uint64_t> joiners{0};        // threads that may still join
    Disjoint disjoint = nullptr;                  // how their pairs are counted
    bool eight_wide_rows = false;                 // a half's last row's placements packed by vectors of eight
    std::size_t most_lower = 0, upper_share = 0;  // placements of a join's halves kept at once
    std::vector<Piece> pieces;
    std::atomic<std::size_t> next{0};
    std::atomic<u64> total{0}, classes{0};
    std::atomic<bool> ended{false};
    std::mutex mutex;
    std::condition_variable one_finished;
    int finished = 0;            // threads, under the mutex
    std::exception_ptr failure;  // the first thread's that failed, under the mutex
};

// Looked at every so many steps of a walk: a stop, and the count so far
// handed on so that the progress line moves.
constexpr u64 look_every = 1U << 14;

// Up to this side a piece's completions are counted by joining its halves
// (below); beyond it the lists by the keys of the columns, a place for each
// set of the columns left, take too much memory.
constexpr int largest_side_joined = 22;

// A placement's word holds at most n - 1 diagonals of each kind and n - 2
// columns.
static_assert(2 * (largest_side_joined - 1) + largest_side_joined - 2 <= 64);

// The most placements of the lower half that one piece keeps (a word each
// as they are found and one sorted): a piece whose lower half has more is
// walked. The upper half's are paired so many at a time, a share that the
// processor's caches hold better.
constexpr std::size_t most_lower_placements = std::size_t{1} << 22;
constexpr std::size_t upper_share = std::size_t{1} << 20;

// What a thread's joins take at most with those lists (20 queens: about
// 80 MB): only as many threads join as the memory there is holds, so that
// a machine with little of it to spare walks rather than run out.
constexpr std::uint64_t join_bytes = std::uint64_t{192} << 20;

// Both, where a test asks for shares small enough that on a small board
// every piece's join is split or walked and paired a share at a time.
constexpr std::size_t small_share = 64;

// Memory for the joins' long lists in pages of 2 MiB where the system has
// them: far fewer pages to map as the lists grow and to hand back when a
// count ends, which on a stop is most of the time it takes. A list grown
// is not filled with zeros first: every word of it is written before it is
// read.
template <typename T>
struct LargePages {
    using value_type = T;
    static constexpr std::size_t page = std::size_t{2} << 20;

    LargePages() = default;
    template <typename U>
    explicit LargePages(const LargePages<U>& /*other*/) {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = (count * sizeof(T) + page - 1) / page * page;
        void* memory = std::aligned_alloc(page, bytes);
        if (memory == nullptr) throw std::bad_alloc();
        ::madvise(memory, bytes, MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t /*count*/) { std::free(memory); }  // NOLINT: aligned_alloc's
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;  // left as it is
    }
    template <typename U, typename... Values>
    void construct(U* at, Values&&... values) {
        ::new (static_cast<void*>(at)) U(std::forward<Values>(values)...);
    }
    template <typename U>
    bool operator==(const LargePages<U>& /*other*/) const {
        return true;
    }
};

using LongList = std::vector<u64, LargePages<u64>>;
using Starts = std::vector<std::uint32_t, LargePages<std::uint32_t>>;

// The placements of the queens of one half of the rows left, sorted by the
// key of the columns they take (the lower half's by the columns they
// leave), and where each key's placements start.
struct Half {
    LongList placements;
    Starts start;  // one more at the end
};

// What a thread keeps from piece to piece for the joins, so that each
// piece reuses the memory of those before it: a half's placements as they
// are found, both halves sorted, and a list to sort by.
struct JoinSpace {
    bool joins = true;  // false once memory ran out for them
    LongList found;
    Half upper, lower;
    Starts at;
};

// How pairs of placements are counted: word by word, or by the processor's
// vectors of four or of eight words.
enum class Pairing { plain, four, eight };

Pairing widest_pairing() {
#if defined(__x86_64__)
    static const Pairing widest = __builtin_cpu_supports("avx512f") != 0 ? Pairing::eight
                                  : __builtin_cpu_supports("avx2") != 0  ? Pairing::four
                                                                         : Pairing::plain;
    return widest;
#else
    return Pairing::plain;
#endif
}

// Of the pairs of one of the `uppers` placements from `upper` and one of
// the `lowers` from `lower`, those whose words share no bit.
u64 disjoint_plain(const u64* upper, std::size_t uppers, const u64* lower, std::size_t lowers) {
    u64 found = 0;
    for (std::size_t i = 0; i < uppers; ++i)
        for (std::size_t j = 0; j < lowers; ++j) found += (upper[i] & lower[j]) == 0 ? 1 : 0;
    return found;
}

#if defined(__x86_64__)
// The same, the lower placements four at a time held in a register while
// each upper one is tested against them, in two sums that do not wait on
// each other. A last four short of some is filled with zeros, which share
// no bit with anything: those pairs are taken off at the end.
[[gnu::target("avx2")]] u64 disjoint_four(const u64* upper, std::size_t uppers, const u64* lower, std::size_t lowers) {
    const __m256i zero = _mm256_setzero_si256(), lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    __m256i sums[2] = {zero, zero};
    for (std::size_t j = 0; j < lowers; j += 4) {
        const auto left = static_cast<long long>(std::min<std::size_t>(lowers - j, 4));
        const __m256i taken = _mm256_cmpgt_epi64(_mm256_set1_epi64x(left), lanes);
        const __m256i four = _mm256_maskload_epi64(reinterpret_cast<const long long*>(lower + j), taken);  // NOLINT
        std::size_t i = 0;
        for (; i + 2 <= uppers; i += 2)
            for (std::size_t k = 0; k < 2; ++k) {
                const __m256i one = _mm256_set1_epi64x(static_cast<long long>(upper[i + k]));
                sums[k] = _mm256_sub_epi64(sums[k], _mm256_cmpeq_epi64(_mm256_and_si256(four, one), zero));
            }
        if (i < uppers) {
            const __m256i one = _mm256_set1_epi64x(static_cast<long long>(upper[i]));
            sums[0] = _mm256_sub_epi64(sums[0], _mm256_cmpeq_epi64(_mm256_and_si256(four, one), zero));
        }
    }
    alignas(32) std::array<u64, 4> summed{};
    _mm256_store_si256(reinterpret_cast<__m256i*>(summed.data()), _mm256_add_epi64(sums[0], sums[1]));  // NOLINT
    const std::size_t padding = (4 - lowers % 4) % 4;
    return summed[0] + summed[1] + summed[2] + summed[3] - padding * uppers;
}

// The same eight at a time, the lanes past the last placement masked off.
[[gnu::target("avx512f")]] u64 disjoint_eight(const u64* upper, std::size_t uppers, const u64* lower,
                                              std::size_t lowers) {
    const __m512i one = _mm512_set1_epi64(1);
    __m512i sums[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    std::size_t j = 0;
    for (; j + 32 <= lowers; j += 32) {
        __m512i block[4];
        for (std::size_t k = 0; k < 4; ++k) block[k] = _mm512_loadu_si512(lower + j + 8 * k);
        for (std::size_t i = 0; i < uppers; ++i) {
            const __m512i word = _mm512_set1_epi64(static_cast<long long>(upper[i]));
            for (std::size_t k = 0; k < 4; ++k)
                sums[k] = _mm512_mask_add_epi64(sums[k], _mm512_testn_epi64_mask(block[k], word), sums[k], one);
        }
    }
    for (; j < lowers; j += 8) {
        const auto taken = static_cast<__mmask8>((1U << std::min<std::size_t>(lowers - j, 8)) - 1);
        const __m512i eight = _mm512_maskz_loadu_epi64(taken, lower + j);
        std::size_t i = 0;
        for (; i + 2 <= uppers; i += 2)
            for (std::size_t k = 0; k < 2; ++k) {
                const __m512i word = _mm512_set1_epi64(static_cast<long long>(upper[i + k]));
                sums[k] =
                    _mm512_mask_add_epi64(sums[k], _mm512_mask_testn_epi64_mask(taken, eight, word), sums[k], one);
            }
        if (i < uppers) {
            const __m512i word = _mm512_set1_epi64(static_cast<long long>(upper[i]));
            sums[0] = _mm512_mask_add_epi64(sums[0], _mm512_mask_testn_epi64_mask(taken, eight, word), sums[0], one);
        }
    }
    alignas(64) std::array<u64, 8> summed{};
    _mm512_store_si512(summed.data(),
                       _mm512_add_epi64(_mm512_add_epi64(sums[0], sums[1]), _mm512_add_epi64(sums[2], sums[3])));
    u64 found = 0;
    for (const u64 lane : summed) found += lane;
    return found;
}
#endif

#if defined(__x86_64__)
// The words of the open cells of a half's last row, `word` and each cell's
// from `cells`, packed at `at` eight columns at a time: how many. Each
// eight write a vector's words, those past the open cells' left as they are.
[[gnu::target("avx512f")]] std::size_t open_cells_eight(u64* at, u64 word, const u64* cells, u64 open, int parts) {
    const __m512i half = _mm512_set1_epi64(static_cast<long long>(word));
    std::size_t written = 0;
    for (std::size_t part = 0; part < static_cast<std::size_t>(parts); ++part) {
        const auto taken = static_cast<__mmask8>(open >> (8 * part));
        const __m512i words = _mm512_or_si512(_mm512_loadu_si512(cells + 8 * part), half);
        _mm512_storeu_si512(at + written, _mm512_maskz_compress_epi64(taken, words));
        written += static_cast<std::size_t>(__builtin_popcount(taken));
    }
    return written;
}
#endif

Disjoint disjoint_by(Pairing pairing) {
#if defined(__x86_64__)
    if (pairing == Pairing::eight) return &disjoint_eight;
    if (pairing == Pairing::four) return &disjoint_four;
#endif
    static_cast<void>(pairing);
    return &disjoint_plain;
}

// The completions of one edge, the rows left in the walk's order.
class Completions {
public:
    Completions(Shared& shared, const Piece& piece)
        : shared_(shared), n_(shared.n), all_((u64{1} << shared.n) - 1), weight_(piece.weight) {
        std::array<bool, largest_side_by_classes> taken{};
        for (const Cell queen : piece.queens) {
            place(queen);
            taken[static_cast<std::size_t>(queen.row)] = true;
        }
        std::vector<int> left;
        for (int row = 0; row < n_; ++row)
            if (!taken[static_cast<std::size_t>(row)]) left.push_back(row);
        const int rows_left = static_cast<int>(left.size()), middle = rows_left / 2;
        for (int below = rows_left > 0 ? middle : -1, above = middle + 1; below >= 0 || above < rows_left;) {
            if (below >= 0) rows_[depth_++] = left[static_cast<std::size_t>(below--)];
            if (above < rows_left) rows_[depth_++] = left[static_cast<std::size_t>(above++)];
        }
    }

    // Every completion; false where a stop cut it short.
    bool count(JoinSpace& space) {
        if (depth_ == 0)
            ++found_;
        else if (!space.joins || !shared_.join || n_ > largest_side_joined || depth_ < 4)
            walk<false>(0, columns_, falling_, rising_);
        else
            join_whole(space);
        hand_on();
        return !ended_;
    }

    // Every completion, and the number that each symmetry of `kept_by`
    // keeps, each column of each row looked up at the end.
    bool count_kept(unsigned kept_by) {
        kept_by_ = kept_by;
        if (depth_ == 0)
            completed();
        else
            walk<true>(0, columns_, falling_, rising_);
        hand_on();
        return !ended_;
    }

    u64 found() const { return found_ + handed_; }
    u64 kept() const { return kept_; }

private:
    void place(Cell queen) {
        columns_ |= u64{1} << queen.column;
        falling_ |= u64{1} << (queen.row + queen.column);
        rising_ |= u64{1} << (queen.column - queen.row + n_ - 1);
        column_of_[static_cast<std::size_t>(queen.row)] = queen.column;
    }

    u64 open_in(int row, u64 free, u64 falling, u64 rising) const {
        return free & ~(falling >> row | rising >> (n_ - 1 - row));
    }

    // The rows from the k-th on in rows_ are left, `free` the columns left.
    // Every row left needs an open cell and every column left one in some
    // row, else nothing completes; a row with one open cell, then a column
    // with one, then a row with two are taken before the next in order, as
    // they cut the walk shortest. Columns are noted only where `seen`.
    template <bool seen>
    void walk(int k, u64 columns, u64 falling, u64 rising) {
        const u64 free = ~columns & all_;
        if (k == depth_ - 1) {
            const int row = rows_[k];
            const u64 open = open_in(row, free, falling, rising);
            if constexpr (seen) {
                if (open == 0) return;
                column_of_[static_cast<std::size_t>(row)] = __builtin_ctzll(open);
                completed();
            } else {
                found_ += open != 0 ? 1 : 0;  // one column is left
            }
            return;
        }
        u64 open[largest_side_by_classes];  // NOLINT: each set below before it is read
        // Rows of one and of at most two open cells, bit i for row i.
        unsigned singles = 0, pairs = 0;
        u64 once = 0, twice = 0;
        for (int i = k; i < depth_; ++i) {
            const u64 cells = open_in(rows_[i], free, falling, rising);
            if (cells == 0) return;
            open[i] = cells;
            twice |= once & cells;
            once |= cells;
            const u64 others = cells & (cells - 1);
            singles |= static_cast<unsigned>(others == 0) << i;
            pairs |= static_cast<unsigned>((others & (others - 1)) == 0) << i;
        }
        if (once != free) return;
        if constexpr (!seen) {
            if (k == depth_ - 2) {
                found_ += two_left(rows_[k], rows_[k + 1], open[k], open[k + 1], free);
                return;
            }
        }
        if ((++steps_ & (look_every - 1)) == 0) look();
        if (ended_) return;
        u64 choices = 0;
        int chosen = 0;
        if (singles != 0) {
            chosen = __builtin_ctz(singles);
            choices = open[chosen];
        } else if ((once & ~twice) != 0) {
            choices = once & ~twice & (~(once & ~twice) + 1);
            for (chosen = k; (open[chosen] & choices) == 0;) ++chosen;
        } else {
            chosen = pairs != 0 ? __builtin_ctz(pairs) : k;
            choices = open[chosen];
        }
        std::swap(rows_[k], rows_[chosen]);
        const int row = rows_[k];
        for (; choices != 0 && !ended_; choices &= choices - 1) {
            const u64 bit = choices & (~choices + 1);
            if constexpr (seen) column_of_[static_cast<std::size_t>(row)] = __builtin_ctzll(bit);
            walk<seen>(k + 1, columns | bit, falling | bit << row, rising | bit << (n_ - 1 - row));
        }
        std::swap(rows_[k], rows_[chosen]);
    }

    // The completions of two rows left, x and y, with the open cells of
    // each among the two columns left, each row with one and each column in
    // one: the two queens cross over unless they stand on a diagonal, which
    // they do either way round where the columns are as far apart as the rows.
    static u64 two_left(int x, int y, u64 open_x, u64 open_y, u64 free) {
        const u64 a = free & (~free + 1), b = free ^ a;
        const int apart = __builtin_ctzll(b) - __builtin_ctzll(a);
        if (apart == (x > y ? x - y : y - x)) return 0;
        return static_cast<u64>((open_x & a) != 0 && (open_y & b) != 0) +
               static_cast<u64>((open_x & b) != 0 && (open_y & a) != 0);
    }

    // The rows left split into the upper and the lower half (of no more
    // rows); each half's placements (of a queen in each of its rows, none
    // attacked by another or by the edge) are found and sorted by their
    // columns, the upper half's a share at a time. A completion is a
    // placement of each half, with the columns of the one the columns left
    // by the other, that shares no diagonal with it: for each set of
    // columns, every pair of the two halves' placements is looked at. A
    // placement is one word: the key of its columns in the top bits, below
    // them those of its diagonals that may cross the other half. Two
    // placements whose columns make up the columns left share no bit of
    // their keys, so they pair where their words share no bit at all.
    // False, with nothing counted, where the lower half has too many
    // placements.
    bool join(JoinSpace& space) {
        std::array<int, largest_side_by_classes> rows{};
        std::copy(rows_.begin(), rows_.begin() + depth_, rows.begin());
        std::sort(rows.begin(), rows.begin() + depth_);
        const int upper = depth_ - depth_ / 2;
        word_tables(rows[static_cast<std::size_t>(upper - 1)], rows[static_cast<std::size_t>(upper)]);
        const std::size_t keys = std::size_t{1} << key_bits_;
        if (space.found.empty()) take_lists(space);
        found_words_ = 0;
        in_chunks_ = false;
        space.lower.start.assign(keys + 1, 0);
        flip_ = static_cast<std::uint32_t>(keys - 1);
        if (!place_half(rows.data() + upper, depth_ - upper, space)) return false;
        if (ended_) return true;
        if (!sort_found(space, space.lower)) return true;
        found_words_ = 0;
        in_chunks_ = true;
        space.upper.start.assign(keys + 1, 0);
        flip_ = 0;
        place_half(rows.data(), upper, space);
        if (!ended_) pair_chunk(space);
        return true;
    }

    // The lists of a thread's joins at the most they hold, once: the pages
    // are mapped only as they are written, and no list is moved or mapped
    // anew as it grows.
    void take_lists(JoinSpace& space) const {
        space.found.resize(std::max(shared_.most_lower, shared_.upper_share) + row_room());
        space.lower.placements.reserve(shared_.most_lower);
        space.upper.placements.reserve(shared_.upper_share);
    }

    // The upper half's placements found so far sorted and each paired with
    // the lower half's that take the columns it leaves.
    void pair_chunk(JoinSpace& space) {
        const bool sorted = sort_found(space, space.upper);
        found_words_ = 0;
        if (!sorted) return;
        const Half &above = space.upper, &below = space.lower;
        const Disjoint disjoint = shared_.disjoint;
        u64 pairs = 0;
        for (std::size_t key = 0; key + 1 < above.start.size(); ++key) {
            const std::uint32_t first = above.start[key], end = above.start[key + 1];
            const std::uint32_t from = below.start[key], to = below.start[key + 1];
            if (first == end || from == to) continue;
            found_ += disjoint(&above.placements[first], end - first, &below.placements[from], to - from);
            pairs += u64{end - first} * (to - from);
            if (pairs >= look_every << 6) {
                pairs = 0;
                look();
                if (ended_) return;
            }
        }
        std::fill(space.upper.start.begin(), space.upper.start.end(), 0);  // the next share's counts
    }

    // The piece joined, its count held back until the join is whole: where
    // memory runs out for the lists, what it found is forgotten and the
    // piece walked, as every later piece of the thread is, which needs none.
    void join_whole(JoinSpace& space) {
        const u64 columns = columns_, falling = falling_, rising = rising_;
        const auto rows = rows_;
        const int depth = depth_;
        holding_ = true;
        try {
            join_or_split(space, 2);
            holding_ = false;
        } catch (const std::bad_alloc&) {
            // The splits left their queens on the board.
            columns_ = columns;
            falling_ = falling;
            rising_ = rising;
            rows_ = rows;
            depth_ = depth;
            holding_ = false;
            found_ = 0;
            space = JoinSpace{};
            space.joins = false;
            if (!ended_) walk<false>(0, columns_, falling_, rising_);
        }
    }

    // A join, or where the lower half has too many placements, the cells of
    // the upper half's last row each taken ahead in turn and the rest
    // joined, its lower half held back by that queen; after `splits` such
    // rows, the walk.
    void join_or_split(JoinSpace& space, int splits) {
        if (join(space)) return;
        if (splits == 0 || depth_ < 5) {
            walk<false>(0, columns_, falling_, rising_);
            return;
        }
        std::array<int, largest_side_by_classes> rows{};
        std::copy(rows_.begin(), rows_.begin() + depth_, rows.begin());
        std::sort(rows.begin(), rows.begin() + depth_);
        const int row = rows[static_cast<std::size_t>(depth_ - depth_ / 2 - 1)];
        const auto at = static_cast<std::size_t>(std::find(rows_.begin(), rows_.begin() + depth_, row) - rows_.begin());
        const auto last = static_cast<std::size_t>(depth_ - 1);
        std::swap(rows_[at], rows_[last]);
        --depth_;
        const u64 columns = columns_, falling = falling_, rising = rising_;
        for (u64 open = open_in(row, ~columns & all_, falling, rising); open != 0 && !ended_; open &= open - 1) {
            const u64 bit = open & (~open + 1);
            columns_ = columns | bit;
            falling_ = falling | bit << row;
            rising_ = rising | bit << (n_ - 1 - row);
            join_or_split(space, splits - 1);
        }
        columns_ = columns;
        falling_ = falling;
        rising_ = rising;
        ++depth_;
        std::swap(rows_[at], rows_[last]);
    }

    // The word of each cell of a half's placement: the bit of its column in
    // the key, the columns left packed (the columns that edge queens take
    // left out), in the top bits; below them its falling diagonal's bit,
    // then its rising diagonal's, where the diagonal may cross both halves,
    // which of each kind are n - (first_lower - last_upper) of them. Their
    // bits and the key's fit a word on every board joined.
    void word_tables(int last_upper, int first_lower) {
        const u64 free = ~columns_ & all_;
        std::array<std::uint32_t, largest_side_by_classes> packed{};
        std::uint32_t next = 0;
        for (int column = 0; column < n_; ++column)
            if ((free >> column & 1U) != 0) packed[static_cast<std::size_t>(column)] = std::uint32_t{1} << next++;
        key_bits_ = static_cast<int>(next);
        key_shift_ = 64 - key_bits_;
        const int crossing = n_ - (first_lower - last_upper), falling_from = first_lower,
                  rising_from = n_ - 1 - last_upper;
        for (int row = 0; row < n_; ++row)
            for (int column = 0; column < n_; ++column) {
                u64 word = u64{packed[static_cast<std::size_t>(column)]} << key_shift_;
                const int falling = row + column - falling_from, rising = column - row + n_ - 1 - rising_from;
                if (falling >= 0 && falling < crossing) word |= u64{1} << falling;
                if (rising >= 0 && rising < crossing) word |= u64{1} << (crossing + rising);
                cell_word_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = word;
            }
    }

    // The placements found sorted into `half` by their keys (the lower
    // half's flipped: the columns they leave), counted by key and each put
    // after the keys before its own; false where a stop cut it short. The
    // starts of `half` are zeros before.
    bool sort_found(JoinSpace& space, Half& half) {
        const std::size_t keys = std::size_t{1} << key_bits_, words = found_words_;
        const u64* const found = space.found.data();
        const int shift = key_shift_;
        const std::uint32_t flip = flip_;
        std::uint32_t* const counts = half.start.data() + 1;
        for (std::size_t i = 0; i < words; ++i) ++counts[static_cast<std::uint32_t>(found[i] >> shift) ^ flip];
        for (std::size_t key = 1; key <= keys; ++key) half.start[key] += half.start[key - 1];
        half.placements.resize(std::max(half.placements.size(), words));
        space.at.assign(half.start.begin(), half.start.end() - 1);
        std::uint32_t* const at = space.at.data();
        u64* const sorted = half.placements.data();
        // The place of the placement so many ahead is fetched while this one
        // is put: on large boards the sorted list is far larger than the caches.
        constexpr std::size_t ahead = 48;
        for (std::size_t i = 0; i < words; ++i) {
            const u64 word = found[i];
            if (i + ahead < words)
                __builtin_prefetch(&sorted[at[static_cast<std::uint32_t>(found[i + ahead] >> shift) ^ flip]], 1);
            sorted[at[static_cast<std::uint32_t>(word >> shift) ^ flip]++] = word;
            if ((i & sort_look_every) == 0 && stopped()) return false;
        }
        return true;
    }

    // Looked at every so many words while a half is sorted.
    static constexpr std::size_t sort_look_every = (std::size_t{1} << 18) - 1;

    bool stopped() {
        look();
        return ended_;
    }

    // The placements of `count` rows (at least two) from `rows` found, each
    // as its word: the rows but the last taken by a walk without recursion;
    // in the last row, each column left is written and kept where it is
    // open, as many steps each time, which the processor foresees; or,
    // where `eight`, the words of its open cells packed eight columns at a
    // time by the processor's vectors. Where they are too many to keep:
    // paired so far where `in_chunks_`, else false.
    bool place_half(const int* rows, int count, JoinSpace& space) {
        return shared_.eight_wide_rows ? place_half_eight(rows, count, space)
                                       : place_half_as<false>(rows, count, space);
    }

#if defined(__x86_64__)
    [[gnu::target("avx512f")]] bool place_half_eight(const int* rows, int count, JoinSpace& space) {
        return place_half_as<true>(rows, count, space);
    }
#else
    bool place_half_eight(const int* rows, int count, JoinSpace& space) {
        return place_half_as<false>(rows, count, space);
    }
#endif

    template <bool eight>
    [[gnu::always_inline]] bool place_half_as(const int* rows, int count, JoinSpace& space) {
        const int before = count - 2, next_row = rows[before], last_row = rows[count - 1];
        const auto& next_cells = cell_word_[static_cast<std::size_t>(next_row)];
        const auto& last_cells = cell_word_[static_cast<std::size_t>(last_row)];
        const int last_choices = key_bits_ - (count - 1), parts = (n_ + 7) / 8;
        std::size_t words = found_words_, room = std::min(room_for_found(), space.found.size());
        u64* found = space.found.data();
        // The last two rows below the queens so far: false where the half
        // is found no further, too many or stopped.
        const auto last_two = [&](u64 columns, u64 falling, u64 rising, u64 word) __attribute__((always_inline)) {
            for (u64 next = open_in(next_row, ~columns & all_, falling, rising); next != 0; next &= next - 1) {
                const u64 bit = next & (~next + 1);
                const u64 taken = columns | bit, open = open_in(last_row, ~taken & all_, falling | bit << next_row,
                                                                rising | bit << (n_ - 1 - next_row));
                if (open == 0) continue;
                const u64 placed = word | next_cells[static_cast<std::size_t>(__builtin_ctzll(bit))];
                if (words + row_room() > room) {
                    found_words_ = words;
                    if (!make_room(space) || ended_) return false;
                    words = found_words_;
                    room = std::min(room_for_found(), space.found.size());
                    found = space.found.data();
                }
#if defined(__x86_64__)
                if constexpr (eight) {
                    words += open_cells_eight(found + words, placed, last_cells.data(), open, parts);
                } else
#endif
                {
                    u64 rest = ~taken & all_;
                    for (int j = 0; j < last_choices; ++j) {
                        const int column = __builtin_ctzll(rest);
                        rest &= rest - 1;
                        found[words] = placed | last_cells[static_cast<std::size_t>(column)];
                        words += open >> column & 1U;
                    }
                }
            }
            if ((++steps_ & (look_every - 1)) == 0) {
                found_words_ = words;
                look();
                if (ended_) return false;
            }
            return true;
        };
        static_cast<void>(parts);
        bool whole = true;
        if (before == 0) {
            whole = last_two(columns_, falling_, rising_, 0);
        } else {
            struct Level {
                u64 open, columns, falling, rising, word;
            };
            std::array<Level, largest_side_by_classes> levels;  // NOLINT: each set before it is read
            levels[0] = {open_in(rows[0], ~columns_ & all_, falling_, rising_), columns_, falling_, rising_, 0};
            for (int k = 0; whole;) {
                Level& level = levels[static_cast<std::size_t>(k)];
                if (level.open == 0) {
                    if (k == 0) break;
                    --k;
                    continue;
                }
                const u64 bit = level.open & (~level.open + 1);
                level.open ^= bit;
                const int row = rows[k];
                const u64 columns = level.columns | bit, falling = level.falling | bit << row,
                          rising = level.rising | bit << (n_ - 1 - row);
                const u64 word =
                    level.word |
                    cell_word_[static_cast<std::size_t>(row)][static_cast<std::size_t>(__builtin_ctzll(bit))];
                if (k + 1 < before) {
                    ++k;
                    levels[static_cast<std::size_t>(k)] = {open_in(rows[k], ~columns & all_, falling, rising), columns,
                                                           falling, rising, word};
                } else {
                    whole = last_two(columns, falling, rising, word);
                }
            }
        }
        if (!whole) return ended_;  // false: too many, nothing paired
        found_words_ = words;
        return true;
    }

    // The words a row's placements may take: a vector's more than its cells.
    std::size_t row_room() const { return static_cast<std::size_t>(n_) + 8; }

    // The most placements a half keeps at once.
    std::size_t room_for_found() const { return in_chunks_ ? shared_.upper_share : shared_.most_lower; }

    // Room for a row's placements in JoinSpace::found, the list grown where
    // it must; false where the lower half has too many to keep. The upper
    // half's are paired so far and forgotten.
    bool make_room(JoinSpace& space) {
        const std::size_t row = row_room();
        if (found_words_ + row > room_for_found()) {
            if (!in_chunks_) return false;
            pair_chunk(space);
            if (ended_) return true;
        }
        LongList& found = space.found;
        if (found_words_ + row > found.size()) found.resize(std::max(2 * found.size(), found_words_ + row));
        return true;
    }

    // A completion walked with its columns noted.
    void completed() {
        ++found_;
        for (int g = 1; g < symmetries; ++g)
            if ((kept_by_ >> g & 1U) != 0 && keeps(g)) ++kept_;
    }

    // Whether symmetry g maps the placement walked to onto itself.
    bool keeps(int g) const {
        for (int row = 0; row < n_; ++row) {
            const Cell seen = image({row, column_of_[static_cast<std::size_t>(row)]}, g, n_);
            if (column_of_[static_cast<std::size_t>(seen.row)] != seen.column) return false;
        }
        return true;
    }

    void look() {
        if (stop_asked() || shared_.ended.load(std::memory_order_relaxed)) ended_ = true;
        if (!holding_) hand_on();
    }

    void hand_on() {
        shared_.total.fetch_add(found_ * static_cast<u64>(weight_), std::memory_order_relaxed);
        handed_ += found_;
        found_ = 0;
    }

    Shared& shared_;
    const int n_;
    const u64 all_;
    const int weight_;
    u64 columns_ = 0, falling_ = 0, rising_ = 0;
    std::array<int, largest_side_by_classes> rows_{};
    std::array<int, largest_side_by_classes> column_of_{};
    int depth_ = 0;
    unsigned kept_by_ = 0;
    u64 found_ = 0, handed_ = 0, kept_ = 0, steps_ = 0;
    bool ended_ = false;
    bool holding_ = false;  // a join's count is kept until the join is whole
    // A join's: the word of each cell, the key's bits and where they start.
    std::array<std::array<u64, largest_side_by_classes>, largest_side_by_classes> cell_word_{};
    int key_bits_ = 0, key_shift_ = 64;
    bool in_chunks_ = false;       // the upper half's placements paired a share at a time
    std::size_t found_words_ = 0;  // of JoinSpace::found, those in use
    std::uint32_t flip_ = 0;       // flips the keys of the lower half's placements
};

// Takes pieces until none is left or a stop comes. A piece that no
// symmetry keeps is a class of its own for each completion.
void take_pieces(Shared& shared) {
    JoinSpace space;
    std::uint64_t joiners = shared.joiners.load();
    while (joiners > 0 && !shared.joiners.compare_exchange_weak(joiners, joiners - 1)) {}
    space.joins = joiners > 0;
    for (std::size_t i = shared.next.fetch_add(1); i < shared.pieces.size(); i = shared.next.fetch_add(1)) {
        const Piece& piece = shared.pieces[i];
        Completions completions(shared, piece);
        const bool whole = piece.kept_by == 0 ? completions.count(space) : completions.count_kept(piece.kept_by);
        if (!whole) {
            shared.ended = true;
            return;
        }
        const auto keeping = static_cast<u64>(1 + __builtin_popcount(piece.kept_by));
        shared.classes.fetch_add((completions.found() + completions.kept()) / keeping, std::memory_order_relaxed);
    }
}

void* thread_body(void* argument) {
    auto& shared = *static_cast<Shared*>(argument);
    try {
        take_pieces(shared);
    } catch (...) {
        shared.ended = true;
        const std::lock_guard lock(shared.mutex);
        if (!shared.failure) shared.failure = std::current_exception();
    }
    const std::lock_guard lock(shared.mutex);
    ++shared.finished;
    shared.one_finished.notify_one();
    return nullptr;
}

// The walks recurse a level a row: a small stack is plenty.
constexpr std::size_t thread_stack_bytes = std::size_t{256} << 10;

// How often the calling thread ticks while it waits.
constexpr std::chrono::milliseconds tick_every{50};

// A wait that times out now and then: a sanitizer that holds a signal back
// from a thread runs its handler as the thread comes out of such a call.
void wait_for(Shared& shared, int threads, const std::function<void(u64)>& tick) {
    std::unique_lock lock(shared.mutex);
    while (shared.finished < threads) {
        shared.one_finished.wait_for(lock, tick_every);
        if (stop_asked()) shared.ended = true;
        if (!tick) continue;
        lock.unlock();
        tick(shared.total.load(std::memory_order_relaxed));
        lock.lock();
    }
}

}  // namespace

std::size_t queens_pieces(int side) {
    if (side < least_side_by_classes || side > largest_side_by_classes) return 0;
    return pieces_of(side).size();
}

QueensCount count_queens_by_classes(int side, int jobs, PieceShare share, const std::function<void(u64)>& tick,
                                    QueensWay way) {
    QueensCount counted;
    if (side < least_side_by_classes || side > largest_side_by_classes) return counted;
    Shared shared;
    shared.n = side;
    shared.join = way != QueensWay::walked;
    const bool small = way == QueensWay::small_shares;
    shared.most_lower = small ? small_share : most_lower_placements;
    shared.upper_share = small ? small_share : upper_share;
    // The small shares try the plain build's pairs.
    shared.eight_wide_rows = !small && way != QueensWay::four_wide && widest_pairing() == Pairing::eight;
    shared.disjoint = disjoint_by(small                         ? Pairing::plain
                                  : way == QueensWay::four_wide ? std::min(widest_pairing(), Pairing::four)
                                                                : widest_pairing());
    shared.joiners = std::max<std::uint64_t>(memory_for_tables() / join_bytes, 1);
    std::vector<Piece> pieces = pieces_of(side);
    const auto parts = static_cast<std::size_t>(std::max(share.count, 1));
    for (std::size_t i = static_cast<std::size_t>(std::max(share.index, 1) - 1); i < pieces.size(); i += parts)
        shared.pieces.push_back(std::move(pieces[i]));
    std::vector<pthread_t> started;
    const int threads = std::max(jobs, 1);
    started.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        pthread_t thread{};
        if (!start_quiet_thread(thread, &thread_body, &shared, thread_stack_bytes)) break;
        started.push_back(thread);
    }
    if (started.empty()) take_pieces(shared);
    wait_for(shared, static_cast<int>(started.size()), tick);
    for (const pthread_t thread : started) ::pthread_join(thread, nullptr);
    if (shared.failure) std::rethrow_exception(shared.failure);
    counted.total = shared.total.load();
    counted.classes = shared.classes.load();
    counted.whole = !shared.ended.load() && !stop_asked();
    return counted;
}

}  // namespace chess
