// The text of one result: the board's rows between separators, then its
// number. The searches keep one such text for the board they work on and
// write each figure into it as they place it, so that a result costs little
// more than copying its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chess {

inline constexpr std::string_view equals_line = "==========================================";
inline constexpr std::string_view hyphen_line = "------------------------------------------";
inline constexpr std::string_view result_label = "Result \xE2\x84\x96 ";
inline constexpr std::string_view empty_cell = " 0 ";
inline constexpr std::string_view figure_cell = " + ";  // what the searches show in an occupied cell
/// What follows a block's number: its newline and the closing separator.
inline constexpr std::string_view after_number = "\n==========================================\n";

/// The block of a board of side n with " + " in every occupied cell. Each
/// cell is three bytes whose middle one tells the figure, so a figure comes
/// and goes by one byte; the number is raised in place from one result to
/// the next.
/// About the bytes of one result block on a board of side `side`, its
/// number included: what decides how blocks travel to the outputs.
inline constexpr std::size_t block_bytes(int side) {
    const auto n = static_cast<std::size_t>(side < 0 ? 0 : side);
    return 150 + n * (3 * n + 1);
}

class BlockText {
public:
    /// The block of the empty board of side n, numbered 0.
    void reset(int n);

    /// Shows a figure on (row, column), or an empty cell.
    void show(int row, int column, bool figure) { text_[cell_middle(row, column)] = figure ? u8'+' : u8'0'; }

    /// The whole block, numbered `number`.
    std::string_view numbered(std::uint64_t number);
    /// The block up to its number: what a block that is numbered later is
    /// kept as (it ends in "Result № ").
    std::string_view unnumbered() const { return {reinterpret_cast<const char*>(text_.data()), number_at_}; }

private:
    std::size_t cell_middle(int row, int column) const {
        return first_cell_ + static_cast<std::size_t>(row) * row_length_ + static_cast<std::size_t>(column) * 3 + 1;
    }
    void append(std::string_view bytes);
    void write_number(std::uint64_t number);
    bool raise_number_in_place();

    // Kept as char8_t, which unlike char may not stand for any other type:
    // writing a cell then tells the compiler that nothing else changed, so
    // the searches keep their state in registers across it.
    std::u8string text_;
    std::size_t first_cell_ = 0;
    std::size_t row_length_ = 0;
    std::size_t number_at_ = 0;  // where the number's digits begin
    std::size_t number_length_ = 0;
    std::uint64_t number_ = 0;
};

/// A block written afresh: `occupied(row, column)` tells whether a figure
/// stands on a cell of the board of side n, and `occupied_text` is shown in
/// each such cell, " 0 " in every other.
template <typename Occupied>
std::string format_block(int n, Occupied&& occupied, std::string_view occupied_text, std::uint64_t number) {
    std::string text;
    text.append(equals_line).push_back('\n');
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) text.append(occupied(r, c) ? occupied_text : empty_cell);
        text.push_back('\n');
    }
    text.append(hyphen_line).push_back('\n');
    text.append(result_label).append(std::to_string(number)).push_back('\n');
    text.append(equals_line).push_back('\n');
    return text;
}

}  // namespace chess
