#include "outputs/progress.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace chess {

std::string grouped(std::uint64_t number) { return grouped(std::to_string(number)); }

// Commas go in from the right, so the positions still to come on the left do not shift: 1234567
// becomes 1234,567 and then 1,234,567. The text must be digits alone, as a sign would be counted
// as one.
std::string grouped(std::string digits) {
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

// Units are steps of 1000. Values are cut, not rounded, so 999,999 bytes read 999 kB and never
// 1000 kB; 1,999 bytes read 1.9 kB.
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

// Below a million, two leading digits are kept: 12,345 has a unit of 1,000 and gives 12,000.
// Values under 100 return earlier, which also keeps a zero (a logarithm of minus infinity) away
// from the second log10.
std::string rough_number(double log10) {
    if (log10 < 6) {
        const double value = std::round(std::pow(10.0, log10));
        if (value < 100) return grouped(static_cast<std::uint64_t>(value));
        const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1);
        return grouped(static_cast<std::uint64_t>(std::round(value / unit) * unit));
    }
    auto exponent = static_cast<long long>(std::floor(log10));
    auto digit = static_cast<long long>(std::round(std::pow(10.0, log10 - static_cast<double>(exponent))));
    // Rounding can carry the digit to ten: 9.7·10^7 would read 10·10^7 and becomes 1·10^8.
    if (digit >= 10) {
        digit = 1;
        ++exponent;
    }
    return std::to_string(digit) + "·10^" + std::to_string(exponent);
}

std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return columns;
}

std::size_t bytes_of_columns(std::string_view text, std::size_t columns) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (seen++ == columns) break;
    }
    return at;
}

std::string wrapped(std::string_view text, std::size_t width) {
    std::string lines;
    wrap_into(text, width, [&lines](std::string_view piece) { lines.append(piece); });
    return lines;
}

// Each limit lies well past one of the next unit, so a rounded figure stays fairly fine: 89
// seconds are still seconds, while 100 are 2 min. The least shown is 1, never 0.
std::string rough_time(double seconds) {
    constexpr double minute = 60, hour = 60 * minute, day = 24 * hour, year = 365.25 * day;
    const auto in = [&](double unit, const char* name) {
        return grouped(static_cast<std::uint64_t>(std::max(1.0, std::round(seconds / unit)))) + name;
    };
    if (seconds < 90) return in(1, " s");
    if (seconds < 90 * minute) return in(minute, " min");
    if (seconds < 48 * hour) return in(hour, " h");
    if (seconds < 2 * year) return in(day, " days");
    if (seconds < 1e6 * year) return in(year, " years");
    return rough_number(std::log10(seconds / year)) + " years";
}

namespace {

// The share of the results found, as a decimal logarithm: -infinity for none.
double share_log10(const Progress& done, const Outlook& outlook) {
    return std::log10(static_cast<double>(done.results)) - outlook.results_log10;
}

// "37 %", "2.5 %", "0.04 %", or "about" them.
std::string percent(double share, bool about) {
    // A share worked out from logarithms is a few ulps short of 25 %.
    const double of_all = 100 * share * (1 + 1e-12);
    if (of_all < 0.01) return "under 0.01 %";
    char text[32];
    if (of_all >= 10)
        std::snprintf(text, sizeof text, "%.0f %%", std::floor(of_all));
    else
        std::snprintf(text, sizeof text, "%.*f %%", of_all >= 1 ? 1 : 2, std::floor(of_all * 100) / 100);
    return (about ? "about " : "") + std::string(text);
}

}  // namespace

// With a share of the results known, the rest is taken to go at the same pace: a quarter found in
// 10 s gives 10 * (4 - 1) = 30 s. Before the first result, or with no known total, the estimated
// walk time less the time gone is used. 0 means no estimate, and the callers then leave the time
// out.
double seconds_left(const Progress& done, double seconds, const Outlook& outlook) {
    if (outlook.known && done.results > 0) {
        const double share = share_log10(done, outlook);
        if (share >= 0) return 0;
        // Far past what a double holds, the time left is "years" anyway.
        return seconds * (std::pow(10.0, std::min(-share, 300.0)) - 1);
    }
    return outlook.walk_seconds > seconds ? outlook.walk_seconds - seconds : 0;
}

namespace {

// One field of the progress line, and how soon it goes where the line does
// not fit: the lowest first.
struct Field {
    std::string text;
    int kept_until;
};

// Fields of rank below `dropped` go; the program's name goes after the time
// so far, so that a narrow window still shows the results.
enum Rank { rate_rank, totals_rank, bytes_rank, elapsed_rank, name_rank, share_rank, left_rank, results_rank };

std::string joined(const std::vector<Field>& fields, int dropped) {
    std::string line = dropped <= name_rank ? "chess-figures: " : "";
    bool first = true;
    for (const Field& field : fields) {
        if (field.kept_until < dropped || field.text.empty()) continue;
        if (!first) line += ", ";
        line += field.text;
        first = false;
    }
    return line;
}

std::string fitted(const std::vector<Field>& fields, std::size_t width) {
    for (int dropped = rate_rank; dropped <= results_rank; ++dropped) {
        std::string line = joined(fields, dropped);
        if (width == 0 || columns_of(line) <= width) return line;
    }
    return "";
}

std::string seconds_text(double seconds) { return std::to_string(static_cast<std::uint64_t>(seconds)) + " s"; }

// A table's steps take about the same time each.
std::vector<Field> table_fields(const Progress& done, double seconds) {
    std::vector<Field> fields = {{"counting by a table", name_rank},
                                 {grouped(done.steps) + " of " + grouped(done.steps_in_all) + " steps", results_rank},
                                 {seconds_text(seconds), elapsed_rank}};
    if (done.steps == 0 || done.steps >= done.steps_in_all) return fields;
    const double share = static_cast<double>(done.steps) / static_cast<double>(done.steps_in_all);
    fields.push_back({percent(share, false), share_rank});
    fields.push_back({"about " + rough_time(seconds * (1 / share - 1)) + " left", left_rank});
    return fields;
}

// An estimate the walk has already passed says nothing more of the total.
void add_outlook(std::vector<Field>& fields, const Progress& done, double seconds, const Outlook& outlook) {
    if (outlook.known) {
        const double share = std::pow(10.0, std::min(share_log10(done, outlook), 1.0));
        if (share < 1 && !outlook.exact)
            fields.push_back({"about " + rough_number(outlook.results_log10) +
                                  (done.counting ? " placements" : " results") + " in all",
                              totals_rank});
        if (share < 1) fields.push_back({percent(share, !outlook.exact), share_rank});
    }
    const double left = seconds_left(done, seconds, outlook);
    if (left > 0) fields.push_back({"about " + rough_time(left) + " left", left_rank});
}

}  // namespace

std::string progress_text(const Progress& done, double seconds, const Outlook& outlook, std::size_t width) {
    if (done.steps_in_all > 0) return fitted(table_fields(done, seconds), width);
    if (done.doing != nullptr)
        return fitted({{done.doing, results_rank}, {seconds_text(seconds), elapsed_rank}}, width);
    std::vector<Field> fields;
    if (done.counting) {
        fields.push_back({"counted " + grouped(done.results) + " placements", results_rank});
        fields.push_back({seconds_text(seconds), elapsed_rank});
        fields.push_back(
            {grouped(static_cast<std::uint64_t>(static_cast<double>(done.results) / seconds)) + " per second",
             rate_rank});
    } else {
        fields.push_back({grouped(done.results) + " results", results_rank});
        fields.push_back({in_bytes(static_cast<double>(done.bytes)), bytes_rank});
        fields.push_back({seconds_text(seconds), elapsed_rank});
        fields.push_back({in_bytes(static_cast<double>(done.bytes) / seconds) + "/s", rate_rank});
    }
    add_outlook(fields, done, seconds, outlook);
    return fitted(fields, width);
}

std::string size_warning(const Outlook& outlook, std::string_view results_path) {
    // Only listings of more than 10^9 bytes are worth a warning. From 10^21 bytes on, in_bytes()
    // would run past 999 of its largest unit, so a power of ten is given instead.
    if (!outlook.known || outlook.file_bytes_log10 <= 9) return "";
    const std::string bytes = outlook.file_bytes_log10 < 21 ? in_bytes(std::pow(10.0, outlook.file_bytes_log10))
                                                            : rough_number(outlook.file_bytes_log10) + " B";
    std::string text = "this listing writes " +
                       (outlook.exact ? grouped(outlook.results) + " results, " + bytes
                                      : "about " + rough_number(outlook.results_log10) + " results, about " + bytes) +
                       ", to " + std::string(results_path);
    if (outlook.free_bytes >= 0) text += ", which has " + in_bytes(outlook.free_bytes) + " free";
    return text + "; Ctrl-C stops it cleanly";
}

namespace {

// A number given by its decimal logarithm, as rough_number() has it but
// never above it: what a lower bound shows.
std::string at_least(double log10) {
    if (log10 < 6) return grouped(static_cast<std::uint64_t>(std::floor(std::pow(10.0, log10) * (1 + 1e-12))));
    const double exponent = std::floor(log10);
    const double digit = std::floor(std::pow(10.0, log10 - exponent) * (1 + 1e-12));
    return rough_number(exponent + std::log10(digit));
}

// A walk whose least time passes a thousand years cannot end in any
// lifetime, however the machine is.
std::string lifetime_warning(const Progress& done, const Outlook& outlook) {
    constexpr double year = 365.25 * 24 * 3600;
    const double years_log10 = outlook.least_walk_log10 - std::log10(year);
    if (outlook.known || outlook.walk_seconds > 0 || years_log10 < 3) return "";
    return std::string(done.counting ? "this count" : "this listing") + " cannot end in any lifetime: at least " +
           at_least(outlook.least_results_log10) + (done.counting ? " placements" : " results") + ", more than " +
           at_least(years_log10) + " years at its pace; Ctrl-C stops it cleanly";
}

}  // namespace

std::string time_warning(const Progress& done, double seconds, const Outlook& outlook) {
    constexpr double hour = 3600;
    const double left = seconds_left(done, seconds, outlook);
    if (seconds + left <= hour) return lifetime_warning(done, outlook);
    return std::string(done.counting ? "this count" : "this listing") + " takes about " + rough_time(seconds + left) +
           " at its pace so far; Ctrl-C stops it cleanly";
}

void ProgressLine::start(Clock::time_point now) {
    kept_ = true;
    started_ = now;
    shown_ = false;
    erase_.clear();
    outlook_ = {};
    outlook_due_ = size_told_ = time_told_ = false;
}

// The cursor after the line, and a ^C echoed there, stay on its row.
std::size_t ProgressLine::bound() const { return width_ == 0 ? 0 : width_ > 3 ? width_ - 3 : 1; }

// A line shown in a wider window is covered with no more blanks than the
// new one holds. A terminal that rewraps its lines when its window narrows
// (tmux and most terminal emulators do) has put such a line on several
// rows, the cursor after its end: the rows above it are erased too.
void ProgressLine::set_width(std::size_t columns) {
    width_ = columns;
    erase_.clear();
    if (!shown_) return;
    cover();
    if (width_ > 0 && columns_ > width_) erase_ = "\r\x1b[" + std::to_string((columns_ - 1) / width_) + "A\x1b[J";
}

// Two blanks more than the line cover what the terminal echoes of a Ctrl-C,
// ^C, where the window has room for them.
void ProgressLine::cover() {
    const std::size_t blanks = width_ == 0 ? columns_ + 2 : std::min(columns_ + 2, width_ - 1);
    blank_.assign(1, '\r').append(blanks, ' ').push_back('\r');
}

// The new line covers the old one: a shorter one is padded with blanks. A
// window too narrow for even the results shows no line.
std::string_view ProgressLine::update(const Progress& done, Clock::time_point now) {
    if (!kept_ || now - started_ < first_after || (shown_ && now - drawn_ < redrawn_after)) return {};
    if (outlook_due_ && now - started_ < first_after + outlook_patience) return {};
    drawn_ = now;
    const std::size_t most = bound();
    const std::string text = progress_text(done, std::chrono::duration<double>(now - started_).count(), outlook_, most);
    if (text.empty()) return clear();
    const std::size_t columns = columns_of(text);
    const std::size_t covered = shown_ && erase_.empty() ? (most == 0 ? columns_ : std::min(columns_, most)) : 0;
    line_.assign(shown_ ? erase_ : std::string());
    erase_.clear();
    line_.append(1, '\r').append(text).append(covered > columns ? covered - columns : 0, ' ');
    columns_ = std::max(columns, covered);
    cover();
    shown_ = true;
    return line_;
}

// Each warning is a line of its own on standard error, the progress line
// taken off before it and drawn again after it when next due.
std::string_view ProgressLine::warnings(const Progress& done, std::string_view results_path, Clock::time_point now) {
    warned_.clear();
    const bool known = outlook_.known || outlook_.walk_seconds > 0 ||
                       outlook_.least_walk_log10 > -std::numeric_limits<double>::infinity();
    if (!kept_ || outlook_due_ || !known || now - started_ < first_after || (size_told_ && time_told_)) return {};
    std::string said;
    const auto line_of = [this](const std::string& warning) {
        return warning.empty() ? std::string() : wrapped("chess-figures: " + warning, bound());
    };
    if (!size_told_) said += line_of(size_warning(outlook_, results_path));
    if (!time_told_)
        said += line_of(time_warning(done, std::chrono::duration<double>(now - started_).count(), outlook_));
    size_told_ = time_told_ = true;
    if (said.empty()) return {};
    warned_ = clear();
    warned_ += said;
    return warned_;
}

std::string_view ProgressLine::clear() {
    if (!shown_) return {};
    shown_ = false;
    return erase_.empty() ? blank_ : erase_;
}

}  // namespace chess
