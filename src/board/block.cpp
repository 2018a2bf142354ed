#include "board/block.h"

#include <charconv>

namespace chess {

void BlockText::append(std::string_view bytes) {
    for (const char byte : bytes) text_.push_back(static_cast<char8_t>(byte));
}

void BlockText::reset(int n) {
    text_.clear();
    append(equals_line);
    append("\n");
    first_cell_ = text_.size();
    row_length_ = static_cast<std::size_t>(n) * empty_cell.size() + 1;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) append(empty_cell);
        append("\n");
    }
    append(hyphen_line);
    append("\n");
    append(result_label);
    number_at_ = text_.size();
    number_length_ = 0;
    number_ = 0;
    write_number(0);
}

std::string_view BlockText::numbered(std::uint64_t number) {
    if (number != number_) write_number(number);
    return {reinterpret_cast<const char*>(text_.data()), text_.size()};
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
    append({digits, number_length_});
    append("\n");
    append(equals_line);
    append("\n");
}

bool BlockText::raise_number_in_place() {
    char8_t* digit = text_.data() + number_at_ + number_length_;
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
