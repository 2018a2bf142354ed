// The text of one result: the board's rows between separators, then its
// number. The text is kept from one result to the next and only the cells
// that changed and the number are rewritten, so that a result costs little
// more than copying its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/occupancy.h"

namespace chess {

inline constexpr std::string_view equals_line = "==========================================";
inline constexpr std::string_view hyphen_line = "------------------------------------------";
inline constexpr std::string_view result_label = "Result \xE2\x84\x96 ";
inline constexpr std::string_view empty_cell = " 0 ";

class ResultBlock {
public:
    /// The block for the board of side rows.size() whose row r has its
    /// figures at the set bits of rows[r]: `occupied` in each occupied cell,
    /// " 0 " in each empty one, and `number` on the counter line. Only the
    /// rows marked in `rows_changed` (Occupancy::rows_changed) are looked at
    /// again; the marks are cleared. Valid until the next call.
    std::string_view render(std::span<const RowBits> rows, RowBits& rows_changed, std::string_view occupied,
                            std::uint64_t number);

private:
    bool shows_text(std::string_view occupied) const;
    void rebuild(std::span<const RowBits> rows, std::string_view occupied);
    void patch_changed_cells(std::span<const RowBits> rows, RowBits& rows_changed);
    void patch_row(std::span<const RowBits> rows, std::size_t r, std::size_t row_length);
    void write_number(std::uint64_t number);
    bool raise_number_in_place();

    std::string text_;
    std::string occupied_;
    std::vector<RowBits> shown_;  // the rows as text_ shows them
    bool fixed_width_ = false;    // cells all 3 bytes wide, so they can be patched in place
    std::array<std::array<char, 24>, 256> eight_cell_texts_{};  // text of 8 cells, by their bits
    std::size_t number_at_ = 0;
    std::size_t number_length_ = 0;
    std::uint64_t shown_number_ = 0;
    bool shown_any_ = false;
};

}  // namespace chess
