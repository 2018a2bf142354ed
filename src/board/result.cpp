#include "board/result.h"

#include <string_view>

#include "board/state.h"
#include "outputs/output.h"
#include "signals/stop.h"

namespace chess {

namespace {

// The block for the current board, numbered `number`, with `text` in every
// occupied cell. The searches keep the block for " + " up to date; any
// other text is written afresh into `scratch`.
std::string_view block_numbered(const std::string& text, std::uint64_t number, std::string& scratch) {
    if (text == figure_cell) return position.block.numbered(number);
    scratch = format_block(
        SIZE, [](int r, int c) { return position.holds(r, c); }, text, number);
    return scratch;
}

}  // namespace

// Each takes its own copy of the text, as the program's interface has it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void board(std::string text) {  // cppcheck-suppress passedByValue
    std::string scratch;
    write_console_block(block_numbered(text, ++result, scratch));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void save(std::string text) {  // cppcheck-suppress passedByValue
    std::string scratch;
    write_file_block(block_numbered(text, ++result_, scratch));
}

// One copy of the block serves both outputs while their numbers agree.
bool OutputsReporter::report(Position& board) {
    const std::string_view text = board.block.numbered(++result);
    ++result_;
    write_console_block(text);
    write_file_block(result_ == result ? text : board.block.numbered(result_));
    block_progress(result);
    return !stop_asked() && !console_gone();
}

}  // namespace chess
