// The search's own limit: a bare count of the ways to put n queens on an
// n x n board, one machine word of bits per line set, no board, no output.
// bench/run times it beside the program's 14 queens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Word = std::uint64_t;

std::uint64_t count_from(Word all, Word columns, Word falling, Word rising) {
    if (columns == all) return 1;
    std::uint64_t total = 0;
    for (Word free = all & ~(columns | falling | rising); free != 0; free &= free - 1) {
        const Word bit = free & (~free + 1);
        total += count_from(all, columns | bit, (falling | bit) << 1, (rising | bit) >> 1);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 14;
    if (n < 1 || n > 63) return 2;
    std::printf("%llu\n", static_cast<unsigned long long>(count_from((Word{1} << n) - 1, 0, 0, 0)));
    return 0;
}
