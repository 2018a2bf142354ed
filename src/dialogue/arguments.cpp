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
    "Usage: chess-figures [--count [--part I/M]] [--jobs N] | --help | --version\n"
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
    "  --count         for action 2, count the placements instead of listing them:\n"
    "                  end with one line, \"Placements: N\", and leave the results\n"
    "                  file alone\n"
    "  --part I/M      with --count, count part I of M: the parts of the same\n"
    "                  answers, counted anywhere, add up to the whole count\n"
    "  -j, --jobs N    search on at most N threads (from 1 to 1024; by default as\n"
    "                  many as there are processors to run on); the outputs are\n"
    "                  the same for any N\n"
    "  --help          show this text and end\n"
    "  --version       show the program's name and version and end\n"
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
    "  64       an argument the program does not take, or a bad value of --jobs\n"
    "           or --part; --help and --version stand alone\n"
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

// The most parts --part cuts a count into.
constexpr int most_parts = 10000;

// `long_name` VALUE, `long_name`=VALUE, and for a `short_name` also -x VALUE
// or -xVALUE: the value, or nothing when argv[at] is none of them; `at`
// moves past a value given as the next argument.
std::optional<std::string_view> option_value(int argc, const char* const* argv, int& at, std::string_view long_name,
                                             std::string_view short_name = {}) {
    const std::string_view argument = argv[at];
    if (argument == long_name || (!short_name.empty() && argument == short_name))
        return at + 1 < argc ? std::string_view(argv[++at]) : std::string_view();
    if (argument.starts_with(long_name) && argument.size() > long_name.size() && argument[long_name.size()] == '=')
        return argument.substr(long_name.size() + 1);
    if (!short_name.empty() && argument.starts_with(short_name)) return argument.substr(short_name.size());
    return std::nullopt;
}

// A whole number from `least` to `most`, as the option's value.
std::optional<int> number_within(std::string_view text, int least, int most) {
    const ParsedNumber number = parse_number(text);
    if (number.kind != ParsedNumber::Kind::number || number.value < least || number.value > most) return std::nullopt;
    return number.value;
}

// I/M, part I of M.
std::optional<Part> part_within(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto count = number_within(text.substr(slash + 1), 1, most_parts);
    if (!count) return std::nullopt;
    const auto index = number_within(text.substr(0, slash), 1, *count);
    if (!index) return std::nullopt;
    return Part{*index, *count};
}

int refuse(const std::string& message) {
    tell_error(message + "; see 'chess-figures --help'");
    return exit_bad_argument;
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
    bool parted = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (argument == "--count" && !counting) {
            counting = true;
            continue;
        }
        if (const auto value = option_value(argc, argv, at, "--jobs", "-j")) {
            const auto jobs = number_within(*value, 1, most_jobs);
            if (!jobs)
                return {refuse("--jobs takes a number of threads from 1 to " + std::to_string(most_jobs) + ", not " +
                               quoted_answer(*value)),
                        {}};
            arguments.placing.jobs = *jobs;
            continue;
        }
        if (const auto value = option_value(argc, argv, at, "--part")) {
            const auto part = part_within(*value);
            if (!part)
                return {refuse("--part takes I/M, part I of M parts, 1 <= I <= M <= " + std::to_string(most_parts) +
                               ", not " + quoted_answer(*value)),
                        {}};
            arguments.placing.part = *part;
            parted = true;
            continue;
        }
        return {refuse("unexpected argument " + quoted_answer(argument)), {}};
    }
    if (parted && !counting) return {refuse("--part goes with --count only"), {}};
    arguments.placing.placements = counting ? Placements::count : Placements::list;
    return arguments;
}

}  // namespace chess
