#include "board/block.h"

#include <charconv>

namespace chess {

void BlockText::reset(int n) {
    text_.clear();
    text_.append(equals_line).push_back('\n');
    first_cell_ = text_.size();
    row_length_ = static_cast<std::size_t>(n) * empty_cell.size() + 1;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) text_.append(empty_cell);
        text_.push_back('\n');
    }
    text_.append(hyphen_line).push_back('\n');
    text_.append(result_label);
    number_at_ = text_.size();
    number_length_ = 0;
    number_ = 0;
    write_number(0);
}

std::string_view BlockText::numbered(std::uint64_t number) {
    if (number != number_) write_number(number);
    return text_;
}

// Results are numbered one after another, so the number is usually raised
// by one in place, digit by digit. Only when its digits grow (9 to 10) or
// it jumps is it written anew, with the tail behind it.
void BlockText::write_number(std::uint64_t number) {
    const bool next = number_length_ != 0 && number == number_ + 1;
    number_ = number;
    if (next && raise_number_in_place()) return;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    number_length_ = static_cast<std::size_t>(end - digits);
    text_.resize(number_at_);
    text_.append(digits, number_length_).push_back('\n');
    text_.append(equals_line).push_back('\n');
}

bool BlockText::raise_number_in_place() {
    char* digit = text_.data() + number_at_ + number_length_;
    while (digit != text_.data() + number_at_) {
        --digit;
        if (*digit != '9') {
            ++*digit;
            return true;
        }
        *digit = '0';
    }
    return false;  // all nines: the number grows by a digit
}

}  // namespace chess
