#include "estimate/least_placements.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chess {

namespace {

constexpr double none = -std::numeric_limits<double>::infinity();

// The decimal logarithm of the binomial coefficient C(n, k), 0 <= k <= n.
double binomial_log10(double n, double k) {
    return (std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)) / std::log(10.0);
}

}  // namespace

// Cut the board into m x m squares of 2 x 2 cells: kings in distinct squares,
// each on its square's top left cell, are two cells apart at least, which
// gives C(m^2, k). Kings on the top rows of their squares only are two rows
// apart from one row of squares to the next, so each row of squares is free
// of the others; along one, a king may stand on the right cell of its square
// wherever every king after it in that row does too, which for j kings in
// a row gives C(m, j) (j + 1). Filling q rows of m kings and one of r more
// gives C(m, q) (m + 1)^q (m - q) C(m, r) (r + 1), far more than C(m^2, k)
// near the most kings that fit.
double least_kings_log10(int side, int amount) {
    const int m = side / 2;
    if (amount < 0 || amount > m * m) return none;
    if (m == 0) return 0;
    const double squares = binomial_log10(static_cast<double>(m) * m, amount);
    const int q = amount / m, r = amount % m;
    double rows = binomial_log10(m, q) + q * std::log10(m + 1.0);
    if (r > 0) rows += std::log10(static_cast<double>(m - q)) + binomial_log10(m, r) + std::log10(r + 1.0);
    return std::max(squares, rows);
}

// A knight's move always changes the colour of its cell: knights on cells of
// one colour never attack each other, and either colour has n^2 / 2 cells.
double least_knights_log10(int side, int amount) {
    const double cells = static_cast<double>(side) * side / 2;
    if (amount < 0 || amount > cells) return none;
    if (amount == 0) return 0;
    return std::log10(2.0) + binomial_log10(cells, amount);
}

}  // namespace chess
