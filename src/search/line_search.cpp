// Queens, rooks and bishops: two of them on one line always attack each
// other, so a placement holds at most one figure per row (queens, rooks) or
// per anti-diagonal (bishops). A level places one figure on its line, cell
// by cell, and hands every later line to a deeper level; lines may be left
// empty. Placements therefore come out in lexicographic order of their
// figures listed by line, each figure given by its position on its line:
// by column in a row, from the largest row upward on an anti-diagonal.
#include "search/search.h"

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
#include "search/attack.h"
#include "search/capacity.h"

namespace chess {

namespace {

struct Cell {
    int row, column;
};

struct LineWalk {
    int (*line_count)();
    int (*length)(int line);
    Word (*free_cells)(int line, int word);  // candidate positions on the line
    Cell (*cell_at)(int line, int position);
    int (*capacity)(int line);  // most figures still to fit on lines line.. (never rises)
};

// One search serves all three kinds; it is made once per kind (walk is a
// template argument), so that the kind's candidate bits are inlined.
template <const LineWalk& walk>
void search_line(int line, int depth);

// Every later line gets its own level. Once a line's capacity falls short
// of the figures still needed, every later line's does too.
template <const LineWalk& walk>
void descend(int line, int depth) {
    const int needed = quantity - depth;
    for (int next = line + 1; next < walk.line_count(); ++next) {
        if (walk.capacity(next) < needed) return;
        search_line<walk>(next, depth);
    }
}

template <const LineWalk& walk>
void search_line(int line, int depth) {
    if (interrupt_signal != 0) stop_if_interrupted();
    const int needed = quantity - depth;
    if (needed <= 0 || needed > walk.capacity(line)) return;
    const int length = walk.length(line);
    for (int w = 0; w < words_for(length); ++w) {
        for_each_bit(walk.free_cells(line, w), w * word_bits, [&](int position) {
            const Cell cell = walk.cell_at(line, position);
            place(cell.row, cell.column);
            // The figure just placed is the last one needed: the placement
            // is complete, and every extension of it would hold too many.
            if (needed == 1)
                report_placement();
            else
                descend<walk>(line, depth + 1);
            remove(cell.row, cell.column);
        });
    }
}

int side() { return SIZE; }
int row_length(int /*row*/) { return SIZE; }
int anti_diagonal_count() { return SIZE > 0 ? 2 * SIZE - 1 : 0; }

// Rows left: each holds one figure at most.
int rows_from(int row) { return SIZE - row; }
Cell cell_in_row(int row, int column) { return {row, column}; }
inline Word free_for_queen(int row, int word) { return free_in_row(queen_reach, row, word); }
Word free_for_rook(int row, int word) { return free_in_row(rook_reach, row, word); }

int anti_diagonal_length(int k) { return k < SIZE ? k + 1 : 2 * SIZE - 1 - k; }
Cell cell_on_anti_diagonal(int k, int position) {
    const int first_row = k < SIZE ? k : SIZE - 1;
    return {first_row - position, k - first_row + position};
}

constexpr LineWalk queen_rows{side, row_length, free_for_queen, cell_in_row, rows_from};
constexpr LineWalk rook_rows{side, row_length, free_for_rook, cell_in_row, rows_from};
constexpr LineWalk bishop_anti_diagonals{anti_diagonal_count, anti_diagonal_length, free_on_anti_diagonal,
                                     cell_on_anti_diagonal, bishop_capacity};

template <const LineWalk& walk>
void start_lines() {
    for (int line = 0; line < walk.line_count(); ++line) {
        if (walk.capacity(line) < quantity) return;
        search_line<walk>(line, 0);
    }
}

}  // namespace

void queen(int row, int depth) { search_line<queen_rows>(row, depth); }
void rook(int row, int depth) { search_line<rook_rows>(row, depth); }
void bishop(int diagonal, int depth) { search_line<bishop_anti_diagonals>(diagonal, depth); }

void start_queens() { start_lines<queen_rows>(); }
void start_rooks() { start_lines<rook_rows>(); }
void start_bishops() { start_lines<bishop_anti_diagonals>(); }

}  // namespace chess
