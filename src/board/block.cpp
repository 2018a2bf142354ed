#include "board/block.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace chess {

std::string_view ResultBlock::render(std::span<const RowBits> rows, RowBits& rows_changed, std::string_view occupied,
                                     std::uint64_t number) {
    if (!shown_any_ || !fixed_width_ || !shows_text(occupied) || rows.size() != shown_.size()) {
        rebuild(rows, occupied);
        for (int w = 0; w < words_for(static_cast<int>(rows.size())); ++w) rows_changed.set_word(w, 0);
    } else {
        patch_changed_cells(rows, rows_changed);
    }
    shown_any_ = true;
    write_number(number);
    return text_;
}

// A plain loop: the text is three bytes long, too short to be worth a call.
bool ResultBlock::shows_text(std::string_view occupied) const {
    if (occupied.size() != occupied_.size()) return false;
    for (std::size_t i = 0; i < occupied.size(); ++i)
        if (occupied[i] != occupied_[i]) return false;
    return true;
}

void ResultBlock::rebuild(std::span<const RowBits> rows, std::string_view occupied) {
    occupied_ = occupied;
    shown_.assign(rows.begin(), rows.end());
    fixed_width_ = occupied.size() == empty_cell.size();
    if (fixed_width_) {
        for (unsigned cells = 0; cells < eight_cell_texts_.size(); ++cells)
            for (unsigned c = 0; c < 8; ++c)
                std::memcpy(eight_cell_texts_[cells].data() + c * empty_cell.size(),
                            ((cells >> c) & 1U) != 0 ? occupied.data() : empty_cell.data(), empty_cell.size());
    }
    text_.clear();
    text_.append(equals_line).push_back('\n');
    const int side = static_cast<int>(rows.size());
    for (const RowBits& row : rows) {
        for (int c = 0; c < side; ++c) text_.append(row.test(c) ? occupied : empty_cell);
        text_.push_back('\n');
    }
    text_.append(hyphen_line).push_back('\n');
    text_.append(result_label);
    number_at_ = text_.size();
    number_length_ = 0;
}

// Rewrites the cells whose figure came or went since the last block.
void ResultBlock::patch_changed_cells(std::span<const RowBits> rows, RowBits& rows_changed) {
    const std::size_t side = rows.size();
    const std::size_t row_length = side * empty_cell.size() + 1;
    const int words = words_for(static_cast<int>(side));
    for (int rw = 0; rw < words; ++rw) {
        const Word marked = rows_changed.word(rw);
        if (marked == 0) continue;
        rows_changed.set_word(rw, 0);
        for_each_bit(marked, rw * word_bits, [&](int r) { patch_row(rows, static_cast<std::size_t>(r), row_length); });
    }
}

// Cells are rewritten eight at a time where eight are left in the row, from
// the ready texts of every way eight cells can be filled, and one by one at
// the row's end; only cells in an eight with a change are touched.
void ResultBlock::patch_row(std::span<const RowBits> rows, std::size_t r, std::size_t row_length) {
    const int side = static_cast<int>(rows.size());
    char* row_text = text_.data() + equals_line.size() + 1 + r * row_length;
    for (int w = 0; w < words_for(side); ++w) {
        const Word now = rows[r].word(w);
        Word changed = now ^ shown_[r].word(w);
        shown_[r].set_word(w, now);
        while (changed != 0) {
            const int c = std::countr_zero(changed);
            const int first = w * word_bits + c / 8 * 8;
            if (side - first >= 8) {
                changed &= ~(Word{0xFF} << (c / 8 * 8));
                const auto cells = static_cast<std::size_t>((now >> (c / 8 * 8)) & 0xFF);
                std::memcpy(row_text + static_cast<std::size_t>(first) * empty_cell.size(),
                            eight_cell_texts_[cells].data(), 8 * empty_cell.size());
                continue;
            }
            changed &= changed - 1;
            std::memcpy(row_text + static_cast<std::size_t>(w * word_bits + c) * empty_cell.size(),
                        ((now >> c) & 1U) != 0 ? occupied_.data() : empty_cell.data(), empty_cell.size());
        }
    }
}

// Results are numbered one after another, so the number is usually raised
// by one in place, digit by digit. Only when its digits grow (9 to 10) or
// it jumps is it written anew, with the tail behind it.
void ResultBlock::write_number(std::uint64_t number) {
    if (number_length_ != 0 && number == shown_number_) return;
    if (number_length_ != 0 && number == shown_number_ + 1 && raise_number_in_place()) {
        shown_number_ = number;
        return;
    }
    shown_number_ = number;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    text_.resize(number_at_);
    text_.append(digits, length).push_back('\n');
    text_.append(equals_line).push_back('\n');
    number_length_ = length;
}

bool ResultBlock::raise_number_in_place() {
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
