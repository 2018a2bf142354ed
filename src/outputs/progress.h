// The status line that a long search keeps on a terminal while the results
// go elsewhere: how far it has got, rewritten in place a few times a second.
// Only the text is made here; the outputs write it (outputs/output.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chess {

/// A whole number with commas between groups of three digits: "1,234,567".
std::string grouped(std::uint64_t number);

/// An amount of bytes in decimal units, cut (not rounded) to at most one
/// decimal below 10: "512 B", "2.1 GB", "180 MB".
std::string in_bytes(double bytes);

/// How far a search has got: results listed and bytes of them written, or
/// placements counted.
struct Progress {
    bool counting = false;
    std::uint64_t results = 0;
    std::uint64_t bytes = 0;
    // Where the walk's first figure stands now, of the keys it walks (the
    // cells, or for bishops the places of the anti-diagonals), from 0;
    // unknown while `keys` is 0.
    int first = 0, keys = 0;
};

/// The line for `done` after `seconds` (at least 1):
/// "chess-figures: 1,234,567 results, 2.1 GB, 12 s, 180 MB/s", or for a count
/// "chess-figures: counted 1,234,567 placements, 12 s, 102,880 per second",
/// and where the first figure is known ", first figure on 5 of 40".
std::string progress_text(const Progress& done, double seconds);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    /// The line is kept from `now` on; it first shows a second later.
    void start(Clock::time_point now);
    /// No line is kept (and none is shown: clear() it first).
    void stop() { kept_ = false; }
    bool kept() const { return kept_; }

    /// What brings the terminal up to date at `now`: the line rewritten, or
    /// nothing while the run is younger than a second or the line was drawn
    /// less than a quarter of a second ago. Valid until the next call.
    std::string_view update(const Progress& done, Clock::time_point now);
    /// What takes the line off the terminal, leaving the cursor where the
    /// line began; nothing when none shows. It takes no memory, so that a
    /// run out of memory can still clear the line. Valid until the next call.
    std::string_view clear();

    static constexpr std::chrono::milliseconds first_after{1000};
    static constexpr std::chrono::milliseconds redrawn_after{250};

private:
    bool kept_ = false;
    Clock::time_point started_{};
    Clock::time_point drawn_{};
    std::string line_;   // the line as last drawn, from its carriage return
    std::string blank_;  // what covers it with blanks
    bool shown_ = false;
};

}  // namespace chess
