// What one input of the sum holds: the consoles of runs that counted parts,
// one run's or many, one after another (as GNU parallel hands them on),
// read line by line as the bytes come, however they are split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parts/part_label.h"

namespace chess {

/// A part's label and its count, in decimal.
struct PartCount {
    PartLabel label;
    std::string placements;
};

/// What an input was found to hold.
struct PartsRead {
    std::vector<PartCount> parts;  // each part's label followed by its count, whole
    int unfinished = 0;            // runs that end before their count: stopped, failed or cut short
    int unnamed = 0;               // counts with no label before them: counted without --part
    bool opened = false;           // a run's console begins in it
    bool empty = true;             // not a byte in it
};

class PartReader {
public:
    /// `opening`: the first line of every run's console, where a run's
    /// output begins.
    explicit PartReader(std::string_view opening) : opening_(opening) {}

    /// The next bytes of the input.
    void take(std::string_view bytes);

    /// After the last bytes: what the input held.
    PartsRead finish();

    /// Longer lines than this are none of those the reader looks for: a
    /// count of placements on the largest board has some 300,000 digits.
    static constexpr std::size_t longest_line = std::size_t{1} << 20;

private:
    void take_line(std::string_view line);
    void end_unfinished();

    std::string opening_;
    std::string line_;        // the line so far, up to longest_line bytes
    bool line_cut_ = false;   // and more bytes of it were dropped
    bool label_due_ = false;  // the last line was a label, whose count comes next
    PartLabel label_;
    bool run_open_ = false;  // a run's console began and has not reached its count
    PartsRead read_;
};

}  // namespace chess
