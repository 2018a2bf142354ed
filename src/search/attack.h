// Whether one more figure may stand on a cell of the current board. Each
// kind of figure is described by its reach: the lines through the cell on
// which any figure attacks it, and the single cells from which a figure
// attacks it. The five tests, and the candidate sets that the searches walk,
// are all read from that description and the board's occupancy.
#pragma once

#include <span>

#include "board/bits.h"
#include "board/state.h"

namespace chess {

/// Cells relative to the tested one: every (row + r, column + c) for r in
/// `rows` and c in `columns`. Rows that share their columns are grouped, so
/// that the candidate bits take the rows' union once and shift it.
struct CellGroup {
    std::span<const int> rows;
    std::span<const int> columns;
};

struct Reach {
    bool row, column, diagonal, anti_diagonal;  // lines on which a figure attacks
    bool reads_tested_cell;                     // a figure on the tested cell itself counts against it
    std::span<const CellGroup> cells;           // cells from which a figure attacks
};

inline constexpr int one_either_side[] = {-1, 0, 1};
inline constexpr int step_one[] = {-1, 1};
inline constexpr int step_two[] = {-2, 2};
inline constexpr CellGroup king_cells[] = {{one_either_side, one_either_side}};
inline constexpr CellGroup knight_cells[] = {{step_one, step_two}, {step_two, step_one}};

inline constexpr Reach queen_reach{true, true, true, true, true, {}};
inline constexpr Reach rook_reach{true, true, false, false, true, {}};
inline constexpr Reach bishop_reach{false, false, true, true, false, {}};
inline constexpr Reach knight_reach{false, false, false, false, false, knight_cells};
inline constexpr Reach king_reach{false, false, false, false, true, king_cells};

/// True when a figure of the kind may stand on (row, column): no figure that
/// the reach covers stands on the board. 0 <= row, column < SIZE.
bool may_stand(const Reach& reach, int row, int column);

bool check_queen(int row, int column);
bool check_rook(int row, int column);
bool check_bishop(int row, int column);
bool check_knight(int row, int column);
bool check_king(int row, int column);

/// For a kind that attacks from single cells only (king, knight): the
/// columns 64 * word .. 64 * word + 63 of `row` on which may_stand() holds,
/// as bits; exact for every empty cell of the row. A neighbour row's figures
/// are shifted so that they line up with the cells they attack. Inline, so
/// that a search for one kind gets it unrolled for that kind.
[[gnu::always_inline]] inline Word free_in_row(const Reach& reach, int row, int word) {
    const int first = word * word_bits;
    Word attacked = 0;
    for (const CellGroup& group : reach.cells) {
        Word before = 0, here = 0, after = 0;  // words word - 1, word, word + 1 of the rows' union
        for (const int r : group.rows) {
            if (row + r < 0 || row + r >= SIZE) continue;
            const RowBits& cells = occupancy.cells[static_cast<std::size_t>(row + r)];
            if (word > 0) before |= cells.word(word - 1);
            here |= cells.word(word);
            after |= cells.word(word + 1);
        }
        for (const int c : group.columns) {
            if (c > 0) attacked |= (here >> c) | (after << (word_bits - c));
            if (c < 0) attacked |= (here << -c) | (before >> (word_bits + c));
            if (c == 0) attacked |= here;
        }
    }
    return ~attacked & low_bits(SIZE - first);
}

}  // namespace chess
