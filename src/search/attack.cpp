/*
 * Tests one cell of the program-wide board by taking its bit from the free_in_row mask, with one
 * wrapper per figure's reach.
 */
#include "search/attack.h"

#include "board/state.h"

namespace chess {

bool may_stand(const Reach& reach, int row, int column) {
    // With 64-bit words, column 70 is bit 6 of word 1.
    return ((free_in_row(reach, position, SIZE, row, column / word_bits) >> (column % word_bits)) & 1U) != 0;
}

bool check_queen(int row, int column) { return may_stand(queen_reach, row, column); }
bool check_rook(int row, int column) { return may_stand(rook_reach, row, column); }
bool check_bishop(int row, int column) { return may_stand(bishop_reach, row, column); }
bool check_knight(int row, int column) { return may_stand(knight_reach, row, column); }
bool check_king(int row, int column) { return may_stand(king_reach, row, column); }

}  // namespace chess
