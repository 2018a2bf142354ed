// Feeds arbitrary bytes to the dialogue as its standard input. Boards are
// held to side 4 here so that each run measures the handling of the input,
// not the length of a search. The input is cut in two dialogues: the second
// must give the same console, results file and status after the first as
// on its own, so that a run leaves nothing behind; and after every dialogue
// the board must be empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/state.h"
#include "dialogue/status.h"
#include "in_process.h"

namespace {

bool board_is_empty() {
    for (std::size_t r = 0; r < chess::chess_board.size(); ++r) {
        for (const std::int32_t cell : chess::chess_board[r])
            if (cell != 0) return false;
        if (!chess::position.rows[r].none()) return false;
    }
    return true;
}

bool status_is_expected(int status) {
    return status == 0 || status == chess::exit_input_ended || status == chess::exit_unknown_answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static chess::testing::InProcessRunner runner;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view first = input.substr(0, size / 2), second = input.substr(size / 2);
    const auto alone = runner.run(second, 4);
    if (!status_is_expected(alone.status) || !board_is_empty()) __builtin_trap();
    const auto before = runner.run(first, 4);
    if (!status_is_expected(before.status) || !board_is_empty()) __builtin_trap();
    if (!(runner.run(second, 4) == alone)) __builtin_trap();
    return 0;
}
