#include "board/position.h"

namespace chess {

void Position::reset(int n) {
    for (RowBits& row : rows) row.clear_all();
    block.reset(n);
}

}  // namespace chess
