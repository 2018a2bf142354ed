// A placement of queens is a set of cells no two of which share a line: a
// row, a column or one of the two diagonals. Two cells share at most one
// line, so the attacking pairs are the pairs of cells of each line, and for
// so few queens inclusion and exclusion over those pairs counts the sets
// with none: every pair less the attacking ones for two; for three
//   C(N, 3) - m (N - 2) + sum over cells of C(d, 2) - t,
// N the cells, m the attacking pairs, d the cells a cell attacks, and t the
// triples that attack each other all round. Numbers in 128 bits: on a board
// of side 1000, C(N, 3) is below 2^58.
#include "counting/few_queens.h"

#include <cstdint>
#include <vector>

namespace chess {

namespace {

__extension__ typedef __int128 i128;  // NOLINT(modernize-use-using): the extension needs typedef

// Sides up to which every sum below stays far inside 128 bits.
constexpr int largest_counted_side = 1 << 20;

// C(n, k) for k 2 or 3.
i128 choose(i128 n, int k) {
    if (k == 2) return n * (n - 1) / 2;
    return n * (n - 1) * (n - 2) / 6;
}

// The lengths of the lines of one diagonal direction: one of n cells and
// two of each length below it.
std::vector<int> diagonal_lengths(int n) {
    std::vector<int> lengths{n};
    for (int length = 1; length < n; ++length) lengths.insert(lengths.end(), 2, length);
    return lengths;
}

// Every line of the board: n rows and n columns of n cells, and the
// diagonals of both directions.
std::vector<int> line_lengths(int n, const std::vector<int>& diagonals) {
    std::vector<int> lengths(2 * static_cast<std::size_t>(n), n);
    for (int direction = 0; direction < 2; ++direction)
        lengths.insert(lengths.end(), diagonals.begin(), diagonals.end());
    return lengths;
}

// The sum of C(length, k) over the lines.
i128 sum_of_choices(const std::vector<int>& lengths, int k) {
    i128 sum = 0;
    for (const int length : lengths) sum += choose(length, k);
    return sum;
}

// Pairs of attacking pairs that share a cell: at each cell, the pairs of
// the d = 2n - 4 + a + b cells it attacks, a and b the lengths of its two
// diagonals; summed as (sum d^2 - sum d) / 2. Over the cells, a sums to
// the sum of a^2 over the diagonals, a^2 to that of a^3, and so does b;
// a diagonal of length a crosses the other direction's diagonals of
// lengths n - |w|, w from -(a - 1) to a - 1 in steps of 2, whose |w| add
// up to a^2 / 2 rounded down, which gives the sum of a b.
i128 pairs_of_attacks_sharing_a_cell(int n, const std::vector<int>& diagonals) {
    const i128 cells = static_cast<i128>(n) * n, others = 2 * n - 4;
    i128 squares = 0, cubes = 0, crossings = 0;
    for (const int length : diagonals) {
        const i128 a = length;
        squares += a * a;
        cubes += a * a * a;
        crossings += a * (a * n - a * a / 2);
    }
    const i128 sum = cells * others + 2 * squares;
    const i128 sum_of_squares = cells * others * others + 4 * others * squares + 2 * cubes + 2 * crossings;
    return (sum_of_squares - sum) / 2;
}

// Three cells that attack each other all round: three of one line, or one
// on each pair of three lines of three directions. Of those, a row, a
// column and a diagonal make a right angle with legs of k cells, which
// stands in (n - k)^2 places each way round, with either diagonal; a row
// or a column with both diagonals makes a triangle of height h over a
// base of 2h, in (n - 2h) (n - h) places on either side of it.
i128 triangles(int n, const std::vector<int>& lengths) {
    i128 corners = 0, peaks = 0;
    for (int k = 1; k < n; ++k) corners += static_cast<i128>(n - k) * (n - k);
    for (int h = 1; 2 * h < n; ++h) peaks += static_cast<i128>(n - 2 * h) * (n - h);
    const int ways = 4;  // two lines or two sides, each way round
    return sum_of_choices(lengths, 3) + ways * corners + ways * peaks;
}

// A number of 0 or more in decimal digits.
std::string decimal(i128 number) {
    if (number == 0) return "0";
    std::string digits;
    for (; number > 0; number /= 10) digits.insert(digits.begin(), static_cast<char>('0' + number % 10));
    return digits;
}

// The placements of two or three queens on a board of side n > 0.
i128 few_queens(int n, int amount) {
    const i128 cells = static_cast<i128>(n) * n;
    const std::vector<int> diagonals = diagonal_lengths(n);
    const std::vector<int> lengths = line_lengths(n, diagonals);
    const i128 attacking = sum_of_choices(lengths, 2);
    if (amount == 2) return choose(cells, 2) - attacking;
    return choose(cells, 3) - attacking * (cells - 2) + pairs_of_attacks_sharing_a_cell(n, diagonals) -
           triangles(n, lengths);
}

}  // namespace

std::optional<std::string> count_few_queens(int n, int amount, int /*jobs*/) {
    if (amount <= 0) return "0";
    if ((amount != 2 && amount != 3) || n > largest_counted_side) return std::nullopt;
    if (n <= 0) return "0";
    return decimal(few_queens(n, amount));
}

// On an even board no cell stays where it is under a turn or a mirror
// through a middle line, and the two queens a symmetry swaps share a line
// but under half a turn: there they stand off both diagonals, n^2 - 2n
// cells in pairs. Every other symmetry keeps no placement of two or three
// queens, nor half a turn one of three, an odd number.
std::optional<std::string> count_few_queen_classes(int n, int amount, int /*jobs*/) {
    if (amount <= 0) return "0";
    if ((amount != 2 && amount != 3) || n > largest_counted_side || n % 2 != 0) return std::nullopt;
    if (n <= 0) return "0";
    const i128 side = n;
    const i128 kept_by_half_a_turn = amount == 2 ? (side * side - 2 * side) / 2 : 0;
    return decimal((few_queens(n, amount) + kept_by_half_a_turn) / 8);
}

}  // namespace chess
