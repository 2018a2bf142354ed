#include "estimate/window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace chess {

WindowPicker::WindowPicker(int side, int keys, int window_keys)
    : side_(std::max(side, 1)), keys_(keys), window_keys_(window_keys) {}

bool WindowPicker::windowed(NextKeys next) const { return window_keys_ > 0 && next.end - next.from > window_keys_; }

// The placements below a child thin out with its key where figures are
// still to come after it: with r of them, about as (K - k)^r for a child on
// key k of K, fewer keys being left to them. A window is picked with that
// density over the node's keys, so that a probe goes where most of the walk
// lies, and its chance worked out in closed form; the density is never 0 on
// the node's keys, so that every child may be reached. Each window is narrow
// enough that the density falls by no more than half across it, so that a
// child picked evenly within it is picked about as it should. The first
// window takes the rest of the last figure's line, the others whole lines,
// so that the searches by lines enter a level for each line once.
Window WindowPicker::pick(NextKeys next, int after, ProbeRandom& random) const {
    if (!windowed(next)) return {};
    const double power = std::max(after, 0) + 1;  // the density's mass past a key goes as (K - k)^(r + 1)
    const double keys = keys_;
    const double halving_lines = (keys - next.from) / side_ * std::numbers::ln2 / std::max(power - 1, 1.0);
    const int widest_lines = std::max(1, window_keys_ / side_);
    const int width = std::clamp(static_cast<int>(std::min(halving_lines, 1e9)), 1, widest_lines) * side_;
    const int lines_from = (next.from + side_ - 1) / side_ * side_;
    const int windows = std::max(1, (next.end - lines_from + width - 1) / width);
    if (windows == 1) return {};
    const auto bound = [&](int w) { return w == 0 ? next.from : std::min(lines_from + w * width, next.end); };
    // The density's mass past key k, relative to all of it past `from`.
    const auto mass_past = [&](double k) { return std::exp(power * std::log((keys - k) / (keys - next.from))); };
    const double in_keys = 1 - mass_past(next.end);
    const double k = keys - (keys - next.from) * std::exp(std::log(1 - draw_unit(random) * in_keys) / power);
    const int chosen = std::clamp(static_cast<int>(std::floor((k - lines_from) / width)), 0, windows - 1);
    const int begin = bound(chosen), end = bound(chosen + 1);
    // A window so far out that its share underflows is drawn only by the
    // rounding of a draw of 1: it counts as the least share a double holds.
    return {{begin, end}, std::max((mass_past(begin) - mass_past(end)) / in_keys, std::numeric_limits<double>::min())};
}

}  // namespace chess
