#include "dialogue/arguments.h"

#include <string>
#include <string_view>

#include "dialogue/reader.h"
#include "dialogue/status.h"
#include "outputs/output.h"

#ifndef CHESS_VERSION
#error "CHESS_VERSION must name the program's version"
#endif

namespace chess {

namespace {

constexpr std::string_view usage =
    "Usage: chess-figures [--count | --help | --version]\n"
    "\n"
    "Places chess figures of one kind (king, queen, rook, bishop or knight) on an\n"
    "even-sized square board so that none attacks another. The program asks its\n"
    "questions on standard input: the board size (an even number from 0 to 1000),\n"
    "the action (1: the maximum number of figures, 2: every placement of a given\n"
    "number), the kind of figure and, for action 2, the number of figures. Each\n"
    "number is asked for again after an answer that is not a whole number of 32\n"
    "bits.\n"
    "\n"
    "Placements go to standard output and to the results file \"figure\" in the\n"
    "working directory, which is emptied at every start. When standard error is a\n"
    "terminal and standard output is not, a search that runs longer than a second\n"
    "shows how far it has got on standard error.\n"
    "\n"
    "Options:\n"
    "  --count    for action 2, count the placements instead of listing them: end\n"
    "             with one line, \"Placements: N\", and leave the results file alone\n"
    "  --help     show this text and end\n"
    "  --version  show the program's name and version and end\n"
    "\n"
    "Exit status:\n"
    "  0        the dialogue reached its end\n"
    "  1        standard input ended or failed before an answer was given\n"
    "  2        the results file could not be emptied, created or written,\n"
    "           another running process holds its lock, or standard output is\n"
    "           the results file itself\n"
    "  3        standard output could not be written, or was closed\n"
    "  4        the action or the figure word was none of those offered\n"
    "  5        memory ran out for the board; the results so far are kept whole\n"
    "  64       an argument other than --count, --help or --version, alone\n"
    "  128+n    ended by signal n\n"
    "When several of 1 to 5 apply, the highest is returned.\n"
    "\n"
    "See chess-figures(1) for more.\n";

constexpr std::string_view version = "chess-figures " CHESS_VERSION "\n";

// An option either answers at once, ending the run, or says what the run's
// placements are for.
struct Option {
    std::string_view name;
    std::optional<std::string_view> answer;
    Placements placements = Placements::list;
};
constexpr Option options[] = {{"--count", std::nullopt, Placements::count}, {"--help", usage}, {"--version", version}};

const Option* option_named(std::string_view name) {
    for (const Option& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// The answer on standard output, through the console so that a failure there
// is told like any other, and a reader gone from a pipe ends the run quietly.
int answer_with(std::string_view text) {
    attach_console();
    say(text);
    flush_console();
    return outputs_status();
}

}  // namespace

Arguments answer_arguments(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    const Option* option = option_named(argv[1]);
    if (option != nullptr && argc == 2) {
        if (option->answer) return {answer_with(*option->answer)};
        return {std::nullopt, option->placements};
    }
    // An option is known only alone: the first argument that is not one, or
    // else the one that stands after it, is named.
    const std::string_view named = option == nullptr ? argv[1] : argv[2];
    tell_error("unexpected argument " + quoted_answer(named) + "; see 'chess-figures --help'");
    return {exit_bad_argument};
}

}  // namespace chess
