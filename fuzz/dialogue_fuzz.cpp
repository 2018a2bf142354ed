// Feeds arbitrary bytes to the dialogue as its standard input. Boards are
// held to side 4 here so that each run measures the handling of the input,
// not the length of a search; the console, the results file and the told
// failures go to /dev/null. After every dialogue the board must be empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fcntl.h>

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
#include "dialogue/dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int null_device = ::open("/dev/null", O_WRONLY);
    chess::reset_program_state();
    chess::results_path = "/dev/null";
    chess::report_placement = chess::report_to_outputs;
    chess::console.attach(null_device, false);
    chess::error_output = null_device;
    chess::empty_results_file();
    chess::TextSource input(std::string_view(reinterpret_cast<const char*>(data), size));
    chess::TokenReader answers(input);
    const int status = chess::run_dialogue(answers, 4);
    chess::close_results_file();
    chess::flush_console();
    if (status != 0 && status != chess::exit_input_ended && status != chess::exit_unknown_answer) __builtin_trap();
    for (std::size_t r = 0; r < chess::chess_board.size(); ++r) {
        for (const std::int32_t cell : chess::chess_board[r])
            if (cell != 0) __builtin_trap();
        if (!chess::position.rows[r].none()) __builtin_trap();
    }
    return 0;
}
