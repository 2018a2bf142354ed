// The walk of the searches whose figures attack along a whole line, by
// lines: queens and rooks by rows (row_search.cpp). Two such figures on one
// line always attack each other, so a placement holds one figure at most
// per line. A level places one figure on its line, cell by cell in the
// line's own order, and hands every later line to a deeper level; lines may
// be left empty. Placements therefore come out in lexicographic order of
// their figures listed by line, each figure given by its place on its line.
#pragma once

#include <bit>

#include "board/state.h"
#include "board/stop.h"
#include "board/store.h"
#include "search/levels.h"
#include "search/report.h"

namespace chess {

struct Cell {
    int row, column;
};

/// One level of the walk. `Lines` says what a line is: how many there are
/// (and the most words of bits that one takes),
/// which cells of one are free, and how many figures still fit from one on
/// (room_for). `State` is what a level hands to the next about the figures
/// placed so far. A level is entered only when room_for() says that it may
/// lead to a result.
template <typename Lines>
void search_line(int line, int depth, const typename Lines::State& seen) {
    stop_if_asked();
    count_level();
    const int needed = quantity - depth;
    if (needed <= 0) return;
    const LevelWatch watch;
    for (int w = 0; w < Lines::words && w < words_for(Lines::length(line)); ++w) {
        Word candidates = Lines::free_cells(line, w, seen);
        while (candidates != 0) {
            const int place_on_line = w * word_bits + std::countr_zero(candidates);
            candidates &= candidates - 1;
            const Cell cell = Lines::cell_at(line, place_on_line);
            // The figure just placed is the last one needed: the placement
            // is complete, and every extension of it would hold too many.
            if (needed == 1) {
                place(cell.row, cell.column);
                report_complete_placement();
                remove(cell.row, cell.column);
                continue;
            }
            // A figure that leaves no room on any later line is not placed
            // at all. Room only shrinks from one line to the next.
            const auto with_figure = Lines::with_figure(seen, line, place_on_line);
            const auto has_room = [&](int next) {
                return next < Lines::count() && Lines::room_for(line, next, needed - 1, with_figure);
            };
            int next = line + 1;
            if (!has_room(next)) continue;
            place(cell.row, cell.column);
            do search_line<Lines>(next, depth + 1, Lines::seen_from(with_figure, next - line));
            while (has_room(++next));
            remove(cell.row, cell.column);
        }
    }
    watch.done();
}

/// A level entered from outside, with `depth` figures already standing on
/// lines before `line`; what they attack is read from the board.
template <typename Lines>
void enter_line(int line, int depth) {
    const typename Lines::State seen = Lines::seen_before(line);
    if (Lines::room_for(line, line, quantity - depth, seen)) search_line<Lines>(line, depth, seen);
}

/// Every level that covers the empty board, one per line in order.
template <typename Lines>
void start_lines() {
    const typename Lines::State nothing_placed{};
    for (int line = 0; line < Lines::count() && Lines::room_for(line, line, quantity, nothing_placed); ++line)
        search_line<Lines>(line, 0, nothing_placed);
}

}  // namespace chess
