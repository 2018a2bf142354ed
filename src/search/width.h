// How many words of bits a line of the board takes in the searches: one for
// boards up to a word wide, as many as the largest board needs otherwise.
// The one place where that width is chosen.
#pragma once

#include <type_traits>

#include "board/position.h"

namespace chess {

/// f(words) for a board of side `side`, where decltype(words)::value is the
/// width for it.
template <typename F>
auto with_row_words(int side, F&& f) {
    if (side <= word_bits) return f(std::integral_constant<int, 1>{});
    return f(std::integral_constant<int, words_for(largest_side)>{});
}

}  // namespace chess
