// A bare count of the ways to put k kings on an n x n board, none next to
// another: row by row, each row one of the sets of columns with no two
// side by side, none next to a king of the row above; no board, no output.
// A row takes no fewer kings than the rows below it leave to it: at most
// one in each 2 x 2 block. bench/run times it beside the program's 10 kings 25.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Word = std::uint32_t;

struct Board {
    int n;
    std::vector<std::vector<Word>> rows;  // [kings]: every set of columns with no two side by side
    int most_in(int rows) const { return (rows + 1) / 2 * ((n + 1) / 2); }
};

Word next_to(Word kings) { return kings | (kings << 1) | (kings >> 1); }

std::uint64_t count_from(const Board& board, int row, Word above, int needed) {
    if (needed == 0) return 1;
    if (row == board.n) return 0;
    std::uint64_t total = 0;
    const Word barred = next_to(above);
    const int fewest = std::max(0, needed - board.most_in(board.n - row - 1));
    const int most = std::min(needed, static_cast<int>(board.rows.size()) - 1);
    for (int placed = fewest; placed <= most; ++placed)
        for (const Word kings : board.rows[static_cast<std::size_t>(placed)])
            if ((kings & barred) == 0) total += count_from(board, row + 1, kings, needed - placed);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 10;
    const int k = argc > 2 ? std::atoi(argv[2]) : 25;
    if (n < 1 || n > 20 || k < 0) return 2;
    Board board{n, {}};
    for (Word kings = 0; kings < (Word{1} << n); ++kings) {
        if ((kings & (kings >> 1)) != 0) continue;
        const auto placed = static_cast<std::size_t>(std::popcount(kings));
        if (board.rows.size() <= placed) board.rows.resize(placed + 1);
        board.rows[placed].push_back(kings);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(count_from(board, 0, 0, k)));
    return 0;
}
