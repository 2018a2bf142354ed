#include "counting/queens_count.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "board/bits.h"
#include "search/search.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The walk of rows from `row` on, `needed` queens still to come, the
// columns and diagonals that the queens standing attack in that row as
// masks. A row may be left empty while the rows after it can still take
// what is needed.
class QueensWalk {
public:
    QueensWalk(const Task& task, int n) : task_(task), n_(n), all_(low_bits(n)) {}

    std::uint64_t from(int row, int needed, Word columns, Word falling, Word rising) {
        if (needed == 0) return 1;
        if (ended_ || needed > n_ - row) return 0;
        if (needed == n_ - row) return every_row(needed, columns, falling, rising);
        if ((++steps_ & 0xFFFF) == 0 && !go_on()) return 0;
        std::uint64_t total = 0;
        for (Word free = all_ & ~(columns | falling | rising); free != 0; free &= free - 1) {
            const Word bit = free & (~free + 1);
            total += from(row + 1, needed - 1, columns | bit, (falling | bit) << 1, (rising | bit) >> 1);
        }
        if (needed <= n_ - row - 1) total += from(row + 1, needed, columns, falling << 1, rising >> 1);
        return total;
    }

    // The first queen of the walk on a cell of `keys`, in `row` or a later one.
    std::uint64_t first_from(int row, int needed, Word columns, Word falling, Word rising, KeyRange keys) {
        std::uint64_t total = 0;
        for (int r = row; r < n_ && needed <= n_ - r && r * n_ < keys.end && !ended_; ++r) {
            const int shift = r - row;
            Word free = all_ & ~(columns | falling << shift | rising >> shift);
            free &= ~low_bits(keys.begin - r * n_) & low_bits(keys.end - r * n_);
            for (; free != 0; free &= free - 1) {
                const Word bit = free & (~free + 1);
                total +=
                    from(r + 1, needed - 1, columns | bit, (falling << shift | bit) << 1, (rising >> shift | bit) >> 1);
            }
        }
        return total;
    }

    bool ended() const { return ended_; }

private:
    // Each of the `rows` left takes a queen.
    std::uint64_t every_row(int rows, Word columns, Word falling, Word rising) {
        if (rows == 0) return 1;
        // Once ended, every call returns at once, so the walk unwinds.
        if (ended_ || ((++steps_ & 0xFFFF) == 0 && !go_on())) return 0;
        std::uint64_t total = 0;
        for (Word free = all_ & ~(columns | falling | rising); free != 0; free &= free - 1) {
            const Word bit = free & (~free + 1);
            total += every_row(rows - 1, columns | bit, (falling | bit) << 1, (rising | bit) >> 1);
        }
        return total;
    }

    // Looked at every so many steps, as a search looks at every level: the
    // stop, a failure elsewhere, and the splitter (the progress line).
    bool go_on() {
        const SplitSignals* signals = task_.splitter != nullptr ? &task_.splitter->signals() : nullptr;
        if (stop_asked() || (signals != nullptr && signals->abandoned.load(std::memory_order_relaxed))) ended_ = true;
        if (task_.splitter != nullptr) task_.splitter->look();
        return !ended_;
    }

    const Task& task_;
    const int n_;
    const Word all_;
    std::uint64_t steps_ = 0;
    bool ended_ = false;
};

}  // namespace

SearchCounts count_queens(const Task& task) {
    const int n = task.side;
    if (n > word_bits) return place_queens(task);
    const std::vector<int> standing = cells_standing(task.board, n);
    const int needed = task.amount - static_cast<int>(standing.size());
    SearchCounts counts;
    if (needed <= 0 || n == 0) return counts;
    const int first = standing.empty() ? 0 : standing.back() / n + 1;
    // What the queens standing attack in row `first`.
    Word columns = 0, falling = 0, rising = 0;
    for (const int cell : standing) {
        const int row = cell / n, column = cell % n;
        columns |= Word{1} << column;
        const int down = first - row;
        if (column + down < word_bits) falling |= Word{1} << (column + down);
        if (column - down >= 0) rising |= Word{1} << (column - down);
    }
    QueensWalk walk(task, n);
    // Cut short by a stop, the count so far is still the reporter's.
    counts.results = walk.first_from(first, needed, columns, falling, rising, task.keys);
    task.reporter.report_count(counts.results);
    return counts;
}

}  // namespace chess
