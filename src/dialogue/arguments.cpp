#include "dialogue/arguments.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <sched.h>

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

// The options that answer at once, ending the run; they stand alone.
struct Answer {
    std::string_view name;
    std::string_view text;
};
constexpr Answer answers[] = {{"--help", usage}, {"--version", version}};

const Answer* answer_named(std::string_view name) {
    for (const Answer& answer : answers)
        if (answer.name == name) return &answer;
    return nullptr;
}

// The most threads --jobs takes: far more than any machine has processors.
constexpr int most_jobs = 1024;

// --jobs N, --jobs=N, -j N or -jN: the value, or nothing when `argument`
// is none of them; `at` moves past a value given as the next argument.
std::optional<std::string_view> jobs_value(int argc, const char* const* argv, int& at) {
    const std::string_view argument = argv[at];
    for (const std::string_view name : {std::string_view("--jobs"), std::string_view("-j")}) {
        if (argument == name) return at + 1 < argc ? std::string_view(argv[++at]) : std::string_view();
        if (name == "--jobs" && argument.starts_with("--jobs=")) return argument.substr(7);
        if (name == "-j" && argument.starts_with("-j")) return argument.substr(2);
    }
    return std::nullopt;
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

int processors_available() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
    return std::max(CPU_COUNT(&usable), 1);
}

Arguments answer_arguments(int argc, const char* const* argv) {
    Arguments arguments;
    arguments.placing.jobs = processors_available();
    if (argc <= 1) return arguments;
    if (const Answer* answer = answer_named(argv[1])) {
        if (argc == 2) return {answer_with(answer->text), {}};
        tell_error("unexpected argument " + quoted_answer(argv[2]) + "; see 'chess-figures --help'");
        return {exit_bad_argument, {}};
    }
    bool counting = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (argument == "--count" && !counting) {
            counting = true;
            continue;
        }
        if (const auto value = jobs_value(argc, argv, at)) {
            const ParsedNumber jobs = parse_number(*value);
            if (jobs.kind == ParsedNumber::Kind::number && jobs.value >= 1 && jobs.value <= most_jobs) {
                arguments.placing.jobs = jobs.value;
                continue;
            }
            tell_error("--jobs takes a number of threads from 1 to " + std::to_string(most_jobs) + ", not " +
                       quoted_answer(*value) + "; see 'chess-figures --help'");
            return {exit_bad_argument, {}};
        }
        tell_error("unexpected argument " + quoted_answer(argument) + "; see 'chess-figures --help'");
        return {exit_bad_argument, {}};
    }
    arguments.placing.placements = counting ? Placements::count : Placements::list;
    return arguments;
}

}  // namespace chess
