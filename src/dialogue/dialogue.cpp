#include "dialogue/dialogue.h"

#include <cstring>
#include <string>
#include <string_view>

#include "board/output.h"
#include "board/state.h"
#include "board/store.h"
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

struct Figure {
    std::string_view word;
    std::int64_t (*max)(std::int64_t n);
    void (*start)();
};

// The kinds in the order in which a word is matched against them.
constexpr Figure figures[] = {
    {"king", [](std::int64_t n) { return n * n / 4; }, start_kings},
    {"queen", [](std::int64_t n) { return n; }, start_queens},
    {"rook", [](std::int64_t n) { return n; }, start_rooks},
    {"bishop", [](std::int64_t n) { return 2 * (n - 1); }, start_bishops},
    {"knight", [](std::int64_t n) { return n * n / 2; }, start_knights},
};

const Figure* figure_named(std::string_view word) {
    for (const Figure& figure : figures)
        if (figure.word == word) return &figure;
    return nullptr;
}

// The next answer, with the console written out first so that the question
// shows; on a missing answer, says which one on standard error.
std::optional<TokenReader::Token> answer(TokenReader& answers, std::string_view what) {
    flush_console();
    auto token = answers.next();
    if (!token) {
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

void place_figures(const Figure& figure) {
    open_results_file();
    figure.start();
    close_results_file();
}

}  // namespace

bool max_quantity(std::int32_t n, TokenReader& answers) {
    say("Input type of figure: \n");
    say("king, queen, rook, bishop, knight\n");
    say(separator);
    const auto word = answer(answers, "figure");
    if (!word) return false;
    type = word->text;
    if (const Figure* figure = figure_named(type)) say("Max: " + std::to_string(figure->max(n)) + "\n");
    return true;
}

int run_dialogue(TokenReader& answers, std::int32_t size_limit) {
    if (!read_size(answers, size_limit)) return exit_input_ended;
    null_board();
    say(separator);
    const auto action = ask_number(answers, menu, not_number, "action");
    if (!action) return exit_input_ended;
    choise = *action;
    say(separator);
    if (choise != 1 && choise != 2) return 0;
    if (!max_quantity(SIZE, answers)) return exit_input_ended;
    if (choise == 1) return 0;
    const auto amount = ask_number(answers, amount_prompt, not_number, "amount of figures");
    if (!amount) return exit_input_ended;
    quantity = *amount;
    const Figure* figure = figure_named(type);
    if (figure != nullptr) place_figures(*figure);
    return 0;
}

}  // namespace chess
