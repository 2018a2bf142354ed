#include "parts/part_reader.h"

#include <utility>

#include "parts/decimal.h"

namespace chess {

namespace {

constexpr std::string_view count_start = "Placements: ";

}  // namespace

void PartReader::take(std::string_view bytes) {
    if (!bytes.empty()) read_.empty = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        const std::size_t room = longest_line - line_.size();
        line_.append(piece.substr(0, room));
        line_cut_ = line_cut_ || piece.size() > room;
        if (end == std::string_view::npos) return;
        take_line(line_cut_ ? std::string_view() : std::string_view(line_));
        line_.clear();
        line_cut_ = false;
        bytes.remove_prefix(end + 1);
    }
}

// A run that began, or a label, that is not followed by its count.
void PartReader::end_unfinished() {
    ++read_.unfinished;
    run_open_ = false;
    label_due_ = false;
}

// A line too long to be any of these comes as an empty one.
void PartReader::take_line(std::string_view line) {
    if (label_due_) {
        label_due_ = false;
        if (line.starts_with(count_start) && is_count(line.substr(count_start.size()))) {
            read_.parts.push_back({std::move(label_), std::string(line.substr(count_start.size()))});
            run_open_ = false;
            return;
        }
        end_unfinished();
        if (line.starts_with(count_start)) return;  // the label's count, not whole
    }
    if (auto label = read_label_line(line)) {
        label_ = std::move(*label);
        label_due_ = true;
    } else if (line == opening_) {
        if (run_open_) end_unfinished();
        run_open_ = read_.opened = true;
    } else if (line.starts_with(count_start)) {
        ++read_.unnamed;
        run_open_ = false;
    }
}

// The bytes after the last newline are a line cut short: a label or a count
// there is not whole, and the run it ends is unfinished.
PartsRead PartReader::finish() {
    if (!line_.empty() || line_cut_) {
        if (label_due_ || read_label_line(line_) || std::string_view(line_).starts_with(count_start)) end_unfinished();
        if (line_ == opening_) {
            if (run_open_) end_unfinished();
            run_open_ = read_.opened = true;
        }
    }
    if (label_due_ || run_open_) end_unfinished();
    line_.clear();
    line_cut_ = false;
    return std::move(read_);
}

}  // namespace chess
