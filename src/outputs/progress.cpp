#include "outputs/progress.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace chess {

std::string grouped(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string in_bytes(double bytes) {
    constexpr const char* units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    while (bytes >= 1000 && unit + 1 < std::size(units)) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    if (unit > 0 && bytes < 10)
        std::snprintf(text, sizeof text, "%.1f %s", std::floor(bytes * 10) / 10, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", std::floor(bytes), units[unit]);
    return text;
}

std::string progress_text(const Progress& done, double seconds) {
    const std::string elapsed = std::to_string(static_cast<std::uint64_t>(seconds)) + " s, ";
    const std::string first = done.keys > 0
                                  ? ", first figure on " + grouped(static_cast<std::uint64_t>(done.first) + 1) +
                                        " of " + grouped(static_cast<std::uint64_t>(done.keys))
                                  : "";
    if (done.counting)
        return "chess-figures: counted " + grouped(done.results) + " placements, " + elapsed +
               grouped(static_cast<std::uint64_t>(static_cast<double>(done.results) / seconds)) + " per second" + first;
    return "chess-figures: " + grouped(done.results) + " results, " + in_bytes(static_cast<double>(done.bytes)) + ", " +
           elapsed + in_bytes(static_cast<double>(done.bytes) / seconds) + "/s" + first;
}

void ProgressLine::start(Clock::time_point now) {
    kept_ = true;
    started_ = now;
    shown_ = false;
}

// The new line covers the old one: a shorter one is padded with blanks.
std::string_view ProgressLine::update(const Progress& done, Clock::time_point now) {
    if (!kept_ || now - started_ < first_after || (shown_ && now - drawn_ < redrawn_after)) return {};
    drawn_ = now;
    const std::string text = progress_text(done, std::chrono::duration<double>(now - started_).count());
    const std::size_t covered = shown_ ? line_.size() - 1 : 0;
    line_.assign(1, '\r').append(text).append(covered > text.size() ? covered - text.size() : 0, ' ');
    // Two blanks more cover what the terminal echoes of a Ctrl-C, ^C.
    blank_.assign(1, '\r').append(line_.size() + 1, ' ').push_back('\r');
    shown_ = true;
    return line_;
}

std::string_view ProgressLine::clear() {
    if (!shown_) return {};
    shown_ = false;
    return blank_;
}

}  // namespace chess
