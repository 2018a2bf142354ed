// The console dialogue: the board size, the action, the figure and, for the
// placing of figures, the amount; then the answer to the action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/position.h"
#include "dialogue/reader.h"

namespace chess {

/// The largest board size the dialogue accepts: its board and every result
/// block fit in memory many times over, and every maximum is exact.
inline constexpr std::int32_t largest_size = 1000;
static_assert(largest_size <= largest_side, "the board store holds every board the dialogue accepts");

/// Holds the whole dialogue, reading the answers from `answers`, and runs the
/// chosen action. Sizes above `size_limit` are refused. Returns the exit
/// status: 0; exit_unknown_answer when the action or the figure word named
/// none of those offered; or else exit_input_ended when an answer never came.
int run_dialogue(TokenReader& answers, std::int32_t size_limit = largest_size);

/// Asks for the figure word, keeps it in `type` and writes the maximum number
/// of such figures on a board of side n. True for one of the five words;
/// false, told on standard error, for any other; nothing when no word came.
std::optional<bool> max_quantity(std::int32_t n, TokenReader& answers);

/// Puts everything back as it is when the program starts, for a harness that
/// holds many dialogues in one process: the program-wide variables, the
/// board, the stopping, and the outputs (see reset_outputs()).
void reset_program_state(int console_fd, std::string results_path, int error_fd);

}  // namespace chess
