#include "board/block.h"

#include <charconv>
#include <cstring>

namespace chess {

std::string_view ResultBlock::render(const std::vector<Bits>& rows, std::string_view occupied, std::uint64_t number) {
    if (!fixed_width_ || occupied != occupied_ || rows.size() != shown_.size())
        rebuild(rows, occupied);
    else
        patch_changed_cells(rows);
    write_number(number);
    return text_;
}

void ResultBlock::rebuild(const std::vector<Bits>& rows, std::string_view occupied) {
    occupied_ = occupied;
    shown_ = rows;
    fixed_width_ = occupied.size() == empty_cell.size();
    text_.clear();
    text_.append(equals_line).push_back('\n');
    const int side = static_cast<int>(rows.size());
    for (const Bits& row : rows) {
        for (int c = 0; c < side; ++c) text_.append(row.test(c) ? occupied : empty_cell);
        text_.push_back('\n');
    }
    text_.append(hyphen_line).push_back('\n');
    text_.append(result_label);
    number_at_ = text_.size();
    number_length_ = 0;
}

std::size_t ResultBlock::cell_offset(int row, int column) const {
    const std::size_t side = shown_.size();
    const std::size_t row_length = side * empty_cell.size() + 1;
    return equals_line.size() + 1 + static_cast<std::size_t>(row) * row_length +
           static_cast<std::size_t>(column) * empty_cell.size();
}

void ResultBlock::patch_changed_cells(const std::vector<Bits>& rows) {
    const int side = static_cast<int>(rows.size());
    for (int r = 0; r < side; ++r) {
        const Bits& now = rows[static_cast<std::size_t>(r)];
        Bits& shown = shown_[static_cast<std::size_t>(r)];
        for (int w = 0; w < words_for(side); ++w) {
            for_each_bit(now.word(w) ^ shown.word(w), w * word_bits, [&](int c) {
                const bool occupied = now.test(c);
                std::memcpy(text_.data() + cell_offset(r, c), occupied ? occupied_.data() : empty_cell.data(),
                            empty_cell.size());
                shown.assign(c, occupied);
            });
        }
    }
}

// The number's digits grow by one now and then (9 to 10); only then is the
// tail behind them written anew.
void ResultBlock::write_number(std::uint64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length == number_length_) {
        std::memcpy(text_.data() + number_at_, digits, length);
        return;
    }
    text_.resize(number_at_);
    text_.append(digits, length).push_back('\n');
    text_.append(equals_line).push_back('\n');
    number_length_ = length;
}

}  // namespace chess
