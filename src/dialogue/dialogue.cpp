#include "dialogue/dialogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "board/state.h"
#include "board/store.h"
#include "counting/exact_count.h"
#include "counting/few_queens.h"
#include "counting/queens_count.h"
#include "dialogue/status.h"
#include "estimate/least_placements.h"
#include "outputs/output.h"
#include "outputs/progress.h"
#include "search/search.h"
#include "signals/stop.h"

namespace chess {

namespace {

constexpr std::string_view separator = "------------------------------------------\n";
constexpr std::string_view size_prompt = "You can input only even values.\nInput the size of the board: ";
static_assert(size_prompt.starts_with(first_console_line) && size_prompt[first_console_line.size()] == '\n');
constexpr std::string_view odd_size = "\nThe number must be even, so try to input the size again\n\n";
constexpr std::string_view menu =
    "You can choose these actions: \n1. Maximum number of figures on the board;\n2. Placing of figures.\n";
constexpr std::string_view amount_prompt =
    "Input the amount of figures\nThe amount must not exceed the max\nAll results will save in file\n";
// A count writes no results file, and says none.
constexpr std::string_view count_amount_prompt = "Input the amount of figures\nThe amount must not exceed the max\n";

template <PlaceFigures place>
constexpr PlaceFigures first_members = place_of_classes<place, ClassMembers::first>;
template <PlaceFigures place>
constexpr PlaceFigures weighed = place_of_classes<place, ClassMembers::weighed>;

// The kinds in the order in which a word is matched against them, each with
// the closed formula for its maximum. Bytes per cell: the least `ulimit -v`
// that lets a run near the most figures that fit start on boards of side
// 500 and 1000, less the program itself; the kings' and knights' searches
// keep their levels, the knights' also the open cells' matching and its
// undo log.
constexpr Figure figures[] = {
    {"king", [](std::int64_t n) { return n * n / 4; }, place_kings, cell_key, cell_keys, kings_may_hold, false,
     prepare_kings, 24, count_kings, false, nullptr, first_members<place_kings>, weighed<place_kings>, nullptr,
     least_kings_log10},
    {"queen", [](std::int64_t n) { return n; }, place_queens, cell_key, cell_keys, rows_may_hold, false, nullptr, 11,
     count_few_queens, true, count_queens, first_members<place_queens>, weighed<place_queens>, count_few_queen_classes,
     nullptr},
    {"rook", [](std::int64_t n) { return n; }, place_rooks, cell_key, cell_keys, rows_may_hold, false, nullptr, 11,
     count_rooks, false, nullptr, first_members<place_rooks>, weighed<place_rooks>, count_rook_classes, nullptr},
    {"bishop", [](std::int64_t n) { return 2 * (n - 1); }, place_bishops, bishop_key, bishop_keys, diagonals_may_hold,
     false, nullptr, 11, count_bishops, false, nullptr, first_members<place_bishops>, weighed<place_bishops>, nullptr,
     nullptr},
    {"knight", [](std::int64_t n) { return n * n / 2; }, place_knights, cell_key, cell_keys, knights_may_hold, true,
     prepare_knights, 112, count_knights, false, nullptr, first_members<place_knights>, weighed<place_knights>, nullptr,
     least_knights_log10},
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

// A whole number as it was answered.
struct NumberAnswer {
    std::int32_t value;
    TokenReader::Token token;
};

// What is told of a refused answer before the question is asked again;
// nothing for an answer that is taken.
using Refusal = std::function<std::optional<std::string>(const TokenReader::Token&, ParsedNumber)>;

// A whole number, asked for again after every answer that is refused.
std::optional<NumberAnswer> ask_number(TokenReader& answers, std::string_view prompt, std::string_view what,
                                       const Refusal& refusal) {
    say(prompt);
    for (;;) {
        auto token = answer(answers, what);
        if (!token) return std::nullopt;
        const ParsedNumber number = parse_number(*token);
        const auto refused = refusal(*token, number);
        if (!refused) return NumberAnswer{number.value, std::move(*token)};
        say(*refused);
        say(prompt);
    }
}

std::string_view why_no_number(ParsedNumber number) {
    return number.kind == ParsedNumber::Kind::out_of_range ? "out of range" : "not a whole number";
}

// A refused answer quoted, with why and what to do: "'abc' is not a whole
// number, so try to input it again".
std::string refusal_line(const TokenReader::Token& answer, std::string_view why, std::string_view asked_again) {
    std::string line = quoted_answer(answer);
    line.append(" is ").append(why).append(", so try to input ").append(asked_again).append(" again\n");
    return line;
}

// The action and the amount: any 32-bit number.
std::optional<std::string> refusal_of_answer(const TokenReader::Token& answer, ParsedNumber number) {
    if (number.kind == ParsedNumber::Kind::number) return std::nullopt;
    return refusal_line(answer, why_no_number(number), "it");
}

// The size: an even number from 0 to `size_limit`. Odd sizes, negative ones
// included, get their own message before the range. Its messages stand
// between empty lines.
std::optional<std::string> refusal_of_size(const TokenReader::Token& answer, ParsedNumber number,
                                           std::int32_t size_limit) {
    const bool whole = number.kind == ParsedNumber::Kind::number;
    if (whole && number.value % 2 != 0) return std::string(odd_size);
    if (whole && number.value >= 0 && number.value <= size_limit) return std::nullopt;
    const std::string why = number.kind == ParsedNumber::Kind::not_a_number
                                ? "not a whole number"
                                : "out of range: the size must be from 0 to " + std::to_string(size_limit);
    std::string message = "\n";
    message.append(refusal_line(answer, why, "the size")).append("\n");
    return message;
}

bool read_size(TokenReader& answers, std::int32_t size_limit) {
    const auto size = ask_number(answers, size_prompt, "board size",
                                 [size_limit](const TokenReader::Token& answer, ParsedNumber number) {
                                     return refusal_of_size(answer, number, size_limit);
                                 });
    if (!size) return false;
    SIZE = size->value;
    return true;
}

}  // namespace

const Figure* figure_named(std::string_view word) {
    for (const Figure& figure : figures)
        if (figure.word == word) return &figure;
    return nullptr;
}

std::optional<const Figure*> max_quantity(std::int32_t n, TokenReader& answers) {
    say("Input type of figure: \n");
    say("king, queen, rook, bishop, knight\n");
    say(separator);
    const auto word = answer(answers, "figure");
    if (!word) return std::nullopt;
    type = word->text;
    const Figure* figure = figure_named(type);
    if (figure == nullptr) {
        tell_unknown(quoted_answer(*word) + " is not a figure: king, queen, rook, bishop or knight");
        return nullptr;
    }
    say("Max: " + std::to_string(maximum(*figure, n)) + "\n");
    return figure;
}

namespace {

// Why a run found no placement, where there is a reason: more figures than
// the most that fit.
std::string no_placement(const Figure& figure) {
    const std::string kind = std::string(figure.word) + (quantity == 1 ? "" : "s");
    const std::string board = std::to_string(SIZE) + " x " + std::to_string(SIZE) + " board";
    const std::string amount = quantity < 0 ? std::to_string(quantity) : grouped(static_cast<std::uint64_t>(quantity));
    const std::int64_t most = maximum(figure, SIZE);
    if (quantity > most)
        return "no placement: " + amount + " " + kind + (quantity == 1 ? " is" : " are") + " more than the " +
               grouped(static_cast<std::uint64_t>(most)) + " that fit on a " + board;
    return "no placement of " + amount + " " + kind + " on a " + board;
}

}  // namespace

int run_dialogue(TokenReader& answers, std::int32_t size_limit, const PlacingOptions& options) {
    if (!read_size(answers, size_limit)) return exit_input_ended;
    null_board();
    say(separator);
    const auto action = ask_number(answers, menu, "action", refusal_of_answer);
    if (!action) return exit_input_ended;
    choise = action->value;
    say(separator);
    if (choise != 1 && choise != 2) {
        tell_unknown(quoted_answer(action->token) + " is not an action: 1 or 2");
        return exit_unknown_answer;
    }
    const auto figure = max_quantity(SIZE, answers);
    if (!figure) return exit_input_ended;
    // An unknown word still has its amount asked for, as the dialogue always
    // has; it outweighs input that ends there.
    const int status = *figure != nullptr ? 0 : exit_unknown_answer;
    if (choise == 1) return status;
    const auto amount =
        ask_number(answers, options.placements == Placements::count ? count_amount_prompt : amount_prompt,
                   "amount of figures", refusal_of_answer);
    if (!amount) return std::max(status, exit_input_ended);
    quantity = amount->value;
    if (*figure != nullptr && !place_figures(**figure, options)) tell_at_terminal(no_placement(**figure));
    return status;
}

}  // namespace chess
