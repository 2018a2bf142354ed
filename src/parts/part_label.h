// The line a part of a count writes just before its count, saying which part
// it is, of how many, and of what question, so that parts counted apart can
// be checked and added up by the program itself:
//
//   Count 2 of 4 parts: size 12, figure queen, amount 12
//
// with ", unique" at its end for a count of one placement of each class of
// the board's symmetries. The line reads back as it was written, and only so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chess {

/// Which part of which count.
struct PartLabel {
    int index = 1;  // this part, from 1
    int count = 1;  // of so many parts
    // The question the whole count answers: the dialogue's answers and the
    // options that change the count.
    int size = 0;
    std::string figure;
    std::int32_t amount = 0;
    bool unique = false;

    /// The same question, whatever the part.
    bool same_question(const PartLabel& other) const {
        return size == other.size && figure == other.figure && amount == other.amount && unique == other.unique;
    }
};

/// The label's line, without its newline.
std::string label_line(const PartLabel& label);

/// The question alone, as the line has it: "size 12, figure queen, amount 12".
std::string question_of(const PartLabel& label);

/// The label a line written by label_line() gives; nothing for any other
/// line. `figure` is taken as a word of lower-case letters.
std::optional<PartLabel> read_label_line(std::string_view line);

}  // namespace chess
