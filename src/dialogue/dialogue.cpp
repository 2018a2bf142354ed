#include "dialogue/dialogue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "board/output.h"
#include "board/state.h"
#include "board/stop.h"
#include "board/store.h"
#include "dialogue/quoted.h"
#include "dialogue/status.h"
#include "search/search.h"

namespace chess {

namespace {

constexpr std::string_view separator = "------------------------------------------\n";
constexpr std::string_view size_prompt = "You can input only even values.\nInput the size of the board: ";
constexpr std::string_view odd_size = "\nThe number must be even, so try to input the size again\n\n";
constexpr std::string_view size_not_number = "\nThe size must be a whole number, so try to input the size again\n\n";
constexpr std::string_view menu =
    "You can choose these actions: \n1. Maximum number of figures on the board;\n2. Placing of figures.\n";
constexpr std::string_view amount_prompt =
    "Input the amount of figures\nThe amount must not exceed the max\nAll results will save in file\n";
constexpr std::string_view not_number = "The answer must be a whole number, so try to input it again\n";

// The kinds in the order in which a word is matched against them, each with
// the closed formula for its maximum.
constexpr Figure figures[] = {
    {"king", [](std::int64_t n) { return n * n / 4; }, place_kings},
    {"queen", [](std::int64_t n) { return n; }, place_queens},
    {"rook", [](std::int64_t n) { return n; }, place_rooks},
    {"bishop", [](std::int64_t n) { return 2 * (n - 1); }, place_bishops},
    {"knight", [](std::int64_t n) { return n * n / 2; }, place_knights},
};

// The boards on which a formula is not the maximum: a 2x2 board holds one
// queen (any two attack each other) and four knights (none can reach
// another), and a 0x0 board no bishop at all.
struct SmallBoard {
    std::string_view word;
    std::int32_t size;
    std::int64_t max;
};
constexpr SmallBoard formula_exceptions[] = {{"queen", 2, 1}, {"knight", 2, 4}, {"bishop", 0, 0}};

// The most figures of this kind that fit on a board of side n unattacked.
std::int64_t maximum(const Figure& figure, std::int32_t n) {
    for (const SmallBoard& board : formula_exceptions)
        if (board.word == figure.word && board.size == n) return board.max;
    return figure.max(n);
}

const Figure* figure_named(std::string_view word) {
    for (const Figure& figure : figures)
        if (figure.word == word) return &figure;
    return nullptr;
}

// An answer that names none of the choices offered: the console is written
// out first, so that on a terminal the line stands after the question.
void tell_unknown(std::string_view message) {
    flush_console();
    tell_error(message);
}

// The next answer, with the console written out first so that the question
// shows; on a missing answer, says which one on standard error, unless a
// stop signal ended the reading.
std::optional<TokenReader::Token> answer(TokenReader& answers, std::string_view what) {
    flush_console();
    auto token = answers.next();
    if (!token) {
        end_if_asked();
        if (answers.error() != 0)
            tell_error("cannot read standard input (" + std::string(std::strerror(answers.error())) + ") before the " +
                       std::string(what) + " was given");
        else
            tell_error("standard input ended before the " + std::string(what) + " was given");
    }
    return token;
}

// A whole number, asked for again after every answer that is none.
std::optional<std::int32_t> ask_number(TokenReader& answers, std::string_view prompt, std::string_view retry,
                                       std::string_view what) {
    say(prompt);
    for (;;) {
        const auto token = answer(answers, what);
        if (!token) return std::nullopt;
        if (const auto number = parse_number(*token)) return number;
        say(retry);
        say(prompt);
    }
}

std::string size_out_of_range(std::int32_t size_limit) {
    return "\nThe size must be from 0 to " + std::to_string(size_limit) + ", so try to input the size again\n\n";
}

// Odd sizes, negative ones included, get their own message before the range.
bool read_size(TokenReader& answers, std::int32_t size_limit) {
    for (;;) {
        const auto size = ask_number(answers, size_prompt, size_not_number, "board size");
        if (!size) return false;
        if (*size % 2 != 0)
            say(odd_size);
        else if (*size < 0 || *size > size_limit)
            say(size_out_of_range(size_limit));
        else {
            SIZE = *size;
            return true;
        }
    }
}

}  // namespace

std::optional<const Figure*> max_quantity(std::int32_t n, TokenReader& answers) {
    say("Input type of figure: \n");
    say("king, queen, rook, bishop, knight\n");
    say(separator);
    const auto word = answer(answers, "figure");
    if (!word) return std::nullopt;
    type = word->text;
    const Figure* figure = figure_named(type);
    if (figure == nullptr) {
        tell_unknown(quoted(word->text, word->cut) + " is not a figure: king, queen, rook, bishop or knight");
        return nullptr;
    }
    say("Max: " + std::to_string(maximum(*figure, n)) + "\n");
    return figure;
}

int run_dialogue(TokenReader& answers, std::int32_t size_limit, Placements placements) {
    if (!read_size(answers, size_limit)) return exit_input_ended;
    null_board();
    say(separator);
    const auto action = ask_number(answers, menu, not_number, "action");
    if (!action) return exit_input_ended;
    choise = *action;
    say(separator);
    if (choise != 1 && choise != 2) {
        tell_unknown(std::to_string(choise) + " is not an action: 1 or 2");
        return exit_unknown_answer;
    }
    const auto figure = max_quantity(SIZE, answers);
    if (!figure) return exit_input_ended;
    // An unknown word still has its amount asked for, as the dialogue always
    // has; it outweighs input that ends there.
    const int status = *figure != nullptr ? 0 : exit_unknown_answer;
    if (choise == 1) return status;
    const auto amount = ask_number(answers, amount_prompt, not_number, "amount of figures");
    if (!amount) return std::max(status, exit_input_ended);
    quantity = *amount;
    if (*figure != nullptr) place_figures((*figure)->place, placements);
    return status;
}

}  // namespace chess
