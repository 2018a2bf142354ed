// How many words of bits a line of the board takes in the searches: one for
// boards up to a word wide, as many as the largest board needs otherwise.
// The one place where that width is chosen.
#pragma once

#include <type_traits>

#include "board/position.h"
#include "board/state.h"

namespace chess {

/// Calls f(words), where decltype(words)::value is the width for the board.
template <typename F>
void with_row_words(F&& f) {
    if (SIZE <= word_bits)
        f(std::integral_constant<int, 1>{});
    else
        f(std::integral_constant<int, words_for(largest_side)>{});
}

}  // namespace chess
