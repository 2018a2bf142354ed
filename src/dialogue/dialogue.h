// The console dialogue: the board size, the action, the figure and, for the
// placing of figures, the amount; then the answer to the action.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "board/position.h"
#include "dialogue/placing.h"
#include "dialogue/reader.h"
#include "search/task.h"

namespace chess {

/// The largest board size the dialogue accepts: its board and every result
/// block fit in memory many times over, and every maximum is exact.
inline constexpr std::int32_t largest_size = 1000;
static_assert(largest_size <= largest_side, "the board store holds every board the dialogue accepts");

/// The first line the dialogue writes, which begins every run's console.
inline constexpr std::string_view first_console_line = "You can input only even values.";

/// Holds the whole dialogue, reading the answers from `answers`, and runs the
/// chosen action, action 2 doing with the placements what `options` says. Sizes above `size_limit` are refused. Returns
/// the exit status: 0; exit_unknown_answer when the action or the figure word named none of those offered; or else
/// exit_input_ended when an answer never came.
int run_dialogue(TokenReader& answers, std::int32_t size_limit = largest_size, const PlacingOptions& options = {});

/// The kind named by exactly `word`, or nullptr.
const Figure* figure_named(std::string_view word);

/// Asks for the figure word, keeps it in `type` and writes the maximum number
/// of such figures on a board of side n. The kind for one of the five words;
/// nullptr, told on standard error, for any other; nothing when no word came.
std::optional<const Figure*> max_quantity(std::int32_t n, TokenReader& answers);

}  // namespace chess
