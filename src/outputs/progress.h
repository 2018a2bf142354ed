// The status line that a long search keeps on a terminal while the results
// go elsewhere: how far it has got, rewritten in place a few times a second.
// Only the text is made here; the outputs write it (outputs/output.cpp).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace chess {

/// A whole number with commas between groups of three digits: "1,234,567".
std::string grouped(std::uint64_t number);
/// The same for a whole number of any size, in decimal.
std::string grouped(std::string digits);

/// An amount of bytes in decimal units, cut (not rounded) to at most one
/// decimal below 10: "512 B", "2.1 GB", "180 MB".
std::string in_bytes(double bytes);

/// A number far beyond a double perhaps, given by its decimal logarithm, as
/// a person reads it roughly: "3·10^14", or below a million to two digits,
/// "12,000".
std::string rough_number(double log10);

/// The columns `text` takes on a terminal: a column for each character of
/// its UTF-8, whatever bytes it takes.
std::size_t columns_of(std::string_view text);

/// The bytes of the first `columns` characters of `text`.
std::size_t bytes_of_columns(std::string_view text, std::size_t columns);

/// Hands `out` the pieces of `text` as lines of at most `width` columns,
/// each ended by a newline, broken at blanks (a word longer than a line is
/// cut); 0: one line. It takes no memory of its own.
template <typename Out>
void wrap_into(std::string_view text, std::size_t width, Out&& out) {
    if (width == 0) {
        out(text);
        out("\n");
        return;
    }
    std::size_t line_columns = 0;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        std::string_view word = text.substr(0, blank);
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
        while (!word.empty()) {
            const std::size_t columns = columns_of(word);
            if (line_columns > 0 && line_columns + 1 + columns <= width) {
                out(" ");
                out(word);
                line_columns += 1 + columns;
                break;
            }
            if (line_columns > 0) out("\n");
            const std::size_t cut = bytes_of_columns(word, width);
            out(word.substr(0, cut));
            line_columns = std::min(columns, width);
            word.remove_prefix(cut);
        }
    }
    out("\n");
}

/// The same, as a string.
std::string wrapped(std::string_view text, std::size_t width);

/// A time as a person reads it roughly: "40 s", "2 min", "3 h", "2 days",
/// "5 years".
std::string rough_time(double seconds);

/// What a whole run comes to, where it is known before or beside its walk.
struct Outlook {
    bool known = false;
    bool exact = false;        // its results exactly, else about
    std::string results;       // exactly, in decimal, where exact
    double results_log10 = 0;  // the decimal logarithm of its results (placements of a count)
    double walk_seconds = 0;   // about how long the whole walk takes; 0: not known
    // A listing's: the decimal logarithm of the bytes its results file
    // takes (0: none), and the bytes free where it is (negative: not known).
    double file_bytes_log10 = 0;
    double free_bytes = -1;
    // Where the estimate says nothing of the total: the decimal logarithms
    // of a sound lower bound on the results and of the least time in
    // seconds that the walk takes for them; -infinity: not known.
    double least_results_log10 = -std::numeric_limits<double>::infinity();
    double least_walk_log10 = -std::numeric_limits<double>::infinity();
};

/// How far a search has got: results listed and bytes of them written, or
/// placements counted; or a count by a table, its steps done of all.
struct Progress {
    bool counting = false;
    std::uint64_t results = 0;
    std::uint64_t bytes = 0;
    std::uint64_t steps = 0, steps_in_all = 0;
    const char* doing = nullptr;  // what the run does before its first step, if it says
};

/// About how long the walk has left after `seconds`: at its pace so far
/// where it has found some of its results and the total is known, else as
/// the outlook has it; 0 where not known.
double seconds_left(const Progress& done, double seconds, const Outlook& outlook);

/// The line for `done` after `seconds` (at least 1):
/// "chess-figures: 1,234,567 results, 2.1 GB, 12 s, 180 MB/s", or for a count
/// "chess-figures: counted 1,234,567 placements, 12 s, 102,880 per second",
/// or for a table "chess-figures: counting by a table, 1,234 of 5,000
/// steps, 12 s, 24 %, about 36 s left", or before the first step what the
/// run is doing, "chess-figures: setting up the board, 3 s";
/// where the total is known, the share done and the time left follow,
/// ", 37 %, about 2 min left", or where it is estimated,
/// ", about 3·10^14 placements in all, about 2 days left".
/// Within `width` columns (0: any): where the whole line does not fit, the
/// rate goes first, then the totals, the bytes, the time so far, the
/// program's name, the share done and last the time left; empty where not
/// even the results fit.
std::string progress_text(const Progress& done, double seconds, const Outlook& outlook = {}, std::size_t width = 0);

/// The line that warns of a listing that writes more than a gigabyte to
/// the results file, `results_path`; and of a walk that takes more than an
/// hour at its pace after `seconds`, or where only a lower bound on its
/// results is known, that cannot end in a thousand years. Empty: no warning.
std::string size_warning(const Outlook& outlook, std::string_view results_path);
std::string time_warning(const Progress& done, double seconds, const Outlook& outlook);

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
    /// What the whole run comes to, once known; the line shows it from then on.
    void set_outlook(Outlook outlook) {
        outlook_ = std::move(outlook);
        outlook_due_ = false;
    }
    /// The terminal's width in columns (0: not known, no bound): the line
    /// and the warnings fit within it from the next drawing on.
    void set_width(std::size_t columns);
    /// The columns a line may take in it (0: any): the line leaves the last
    /// two free for the echo of a Ctrl-C, ^C, which would wrap there.
    std::size_t bound() const;
    /// An outlook is on its way: the line first shows once it has come, or
    /// half a second late without it, so that a warning comes first.
    void expect_outlook() { outlook_due_ = true; }
    /// The warnings due at `now`, each said once, from the run's first
    /// second on, the line taken off first: that of size once the outlook is
    /// known, that of time at the first look after it. Valid until the next
    /// call.
    std::string_view warnings(const Progress& done, std::string_view results_path, Clock::time_point now);
    /// What takes the line off the terminal, leaving the cursor where the
    /// line began; nothing when none shows. It takes no memory, so that a
    /// run out of memory can still clear the line. Valid until the next call.
    std::string_view clear();

    static constexpr std::chrono::milliseconds first_after{1000};
    static constexpr std::chrono::milliseconds redrawn_after{250};
    static constexpr std::chrono::milliseconds outlook_patience{500};

private:
    void cover();

    bool kept_ = false;
    std::size_t width_ = 0;
    Clock::time_point started_{};
    Clock::time_point drawn_{};
    std::string line_;         // the line as last drawn, from its carriage return
    std::size_t columns_ = 0;  // the columns it covers
    std::string blank_;        // what covers it with blanks
    std::string erase_;        // what erases its rows, rewrapped by a window narrowed under it
    bool shown_ = false;
    Outlook outlook_;
    bool outlook_due_ = false;
    bool size_told_ = false, time_told_ = false;
    std::string warned_;  // the warnings last said, the line's blanks before them
};

}  // namespace chess
