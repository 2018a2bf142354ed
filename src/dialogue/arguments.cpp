/*
 * Turns the command line into one of three outcomes for main: an exit status when the run is
 * already answered or refused, a list of files to add up, or settings for the dialogue. Options
 * are taken one at a time in the order given, and their values pass through small parsers that
 * return nothing for a bad value, which ends the reading with a refusal. Rules about which options
 * go together are checked only after the last option, since they may come in any order. The texts
 * for help and for refusals share one usage string.
 */
#include "dialogue/arguments.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <getopt.h>
#include <sched.h>

#include "dialogue/reader.h"
#include "dialogue/status.h"
#include "outputs/output.h"

#ifndef CHESS_VERSION
#error "CHESS_VERSION must name the program's version"
#endif

namespace chess {

namespace {

// A refusal shows this text only up to its first empty line, so the usage lines must stay at the
// top, with an empty line straight after them and none between them.
constexpr std::string_view usage =
    "Usage: chess-figures [--count [--part I/M]] [--unique] [--jobs N]\n"
    "       chess-figures --sum [FILE...]\n"
    "       chess-figures --help | --version\n"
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
    "working directory, which a listing empties at its start; a count leaves it\n"
    "alone. When standard error is a terminal, a search that runs longer than a\n"
    "second shows how far it has got there, on one line that fits the window\n"
    "(with standard output the same terminal, only while no block comes), and a\n"
    "run that finds no placement says so.\n"
    "\n"
    "Options:\n"
    "  --count         for action 2, count the placements instead of listing them:\n"
    "                  end with one line, \"Placements: N\", and leave the results\n"
    "                  file alone. Rooks, bishops, two or three queens and the\n"
    "                  most kings that fit are counted without a walk, other\n"
    "                  kings and knights by a table of the last cells (where it\n"
    "                  fits in memory), other queens by a walk of half the board\n"
    "  --part I/M      with --count, count part I of M: the parts of the same\n"
    "                  answers, counted anywhere, add up to the whole count; a\n"
    "                  line before the count says which part it is, and of what\n"
    "  --unique        list or count one placement of each class, the placements\n"
    "                  that the board's eight symmetries (its quarter, half and\n"
    "                  three-quarter turns and its four mirrors) map onto each\n"
    "                  other: the class's first in the listing's order, numbered\n"
    "                  in that order; with --count, the number of classes, by a\n"
    "                  walk (rooks' and two or three queens' by a formula);\n"
    "                  8 queens: 92 placements in 12 classes\n"
    "  --sum [FILE...] in place of the dialogue, add up the counts of the parts\n"
    "                  in the consoles of their runs, one or more to a FILE (-, or\n"
    "                  none, for standard input): \"Placements: N\" once the parts\n"
    "                  are one question's, each of its M parts there once and\n"
    "                  ended with its count\n"
    "  -j, --jobs N    search on at most N threads (from 1 to 1024; by default as\n"
    "                  many as there are processors to run on); the outputs are\n"
    "                  the same for any N\n"
    "  -h, --help      show this text and end\n"
    "  -V, --version   show the program's name and version and end\n"
    "  --              end the options\n"
    "Options act in turn, --help and --version at once; a repeated one takes its\n"
    "last value.\n"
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
    "  6        --sum: the parts are not a whole count's (one missing, there\n"
    "           twice, of another question or number of parts, or unfinished),\n"
    "           or an input could not be read; standard error names each fault\n"
    "  64       an option or a value the program does not take, --part without\n"
    "           --count, --sum with --count, --part or --unique, or any other\n"
    "           argument; standard error says which, then shows the usage lines\n"
    "  128+n    ended by signal n\n"
    "When several of 1 to 5 apply, the highest is returned; a failure of the\n"
    "results file keeps its 2 when the reader of standard output goes away later,\n"
    "which alone is a quiet end (as SIGPIPE).\n"
    "\n"
    "See chess-figures(1) for more.\n";

// CHESS_VERSION has to be a string literal, since it is joined to its neighbours by the compiler.
constexpr std::string_view version = "chess-figures " CHESS_VERSION "\n";

// The most threads --jobs takes: far more than any machine has processors.
constexpr int most_jobs = 1024;

// The most parts --part cuts a count into.
constexpr int most_parts = 10000;

// What each option with a value takes, as a refusal says it.
const std::string jobs_takes = "a number of threads from 1 to " + std::to_string(most_jobs);
// Built from the same constant that bounds the parser, so a refusal names the limit really
// applied.
const std::string part_takes = "I/M, part I of M parts, 1 <= I <= M <= " + std::to_string(most_parts);

// A whole number from `least` to `most`, as the option's value.
std::optional<int> number_within(std::string_view text, int least, int most) {
    const ParsedNumber number = parse_number(text);
    // The kind is tested first, so the value is compared only when the text was a number. Both
    // bounds are included: with 1 and 1024, both 1 and 1024 pass while 0 and 1025 give nothing.
    if (number.kind != ParsedNumber::Kind::number || number.value < least || number.value > most) return std::nullopt;
    return number.value;
}

// I/M, part I of M.
std::optional<CountPart> part_within(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto count = number_within(text.substr(slash + 1), 1, most_parts);
    if (!count) return std::nullopt;
    const auto index = number_within(text.substr(0, slash), 1, *count);
    if (!index) return std::nullopt;
    // The last value marks the part as named, which makes the count print its label line first; so
    // even 1/1, which is the whole count, is labelled.
    return CountPart{*index, *count, true};
}

// A command line refused: what was wrong, then the usage lines, both on
// standard error.
Arguments refused(const std::string& message) {
    tell_error(message);
    // The search finds the newline that ends the last usage line; the 1 added keeps that newline
    // and drops the empty line after it.
    tell_plain(usage.substr(0, usage.find("\n\n") + 1));
    // A status in the first field is enough to end the run: main looks at it before the other two,
    // which stay at their defaults.
    return {exit_bad_argument, {}, {}};
}

Arguments bad_value(std::string_view option, const std::string& takes, std::string_view value) {
    return refused("option '" + std::string(option) + "' takes " + takes + ", not " + quoted_answer(value));
}

// The answer on standard output, through the console so that a failure there
// is told like any other, and a reader gone from a pipe ends the run quietly.
int answer_with(std::string_view text) {
    attach_console();
    say(text);
    // The status is read only after the flush, so that a failure to write the text out can still
    // show in it.
    flush_console();
    return outputs_status();
}

}  // namespace

int processors_available() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // The mask is that of the calling thread, so a process bound to two processors gets 2 however
    // many the machine has. The call fails where the kernel's mask is larger than cpu_set_t; the
    // search then runs on one thread.
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
    return std::max(CPU_COUNT(&usable), 1);
}

// As the GNU tools read options: anywhere on the line until `--`, long ones
// also by an unambiguous start and with `=VALUE`, each acting as it is
// reached (--help and --version answer at once), a repeated one taking its
// last value. The program takes no other argument, but the files of --sum.
Arguments answer_arguments(int argc, char** argv) {
    // The numbers start above every character code, so an option without a short form can't be
    // mistaken for a letter, or for the ':' and '?' that getopt_long returns on errors.
    enum : int { count_option = 256, part_option, sum_option, unique_option };
    // Options with a short form return its letter, so one case serves both spellings. The entry of
    // zeros ends the table and must stay last.
    const option options[] = {
        {"count", no_argument, nullptr, count_option}, {"unique", no_argument, nullptr, unique_option},
        {"jobs", required_argument, nullptr, 'j'},     {"part", required_argument, nullptr, part_option},
        {"sum", no_argument, nullptr, sum_option},     {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0}};
    Arguments arguments;
    // Set before any option is read, so that --jobs simply replaces it.
    arguments.placing.jobs = processors_available();
    bool counting = false, parted = false, summing = false;
    ::opterr = 0;  // its messages are the program's own
    ::optind = 0;  // from the start, whatever read options before
    for (;;) {
        // Noted before the call, because getopt_long moves optind on and the refusals below quote
        // from the line. An optind of 0 asks for a fresh start, which begins at argument 1.
        const int at = ::optind == 0 ? 1 : ::optind;
        // The colon that opens the short options makes a missing value come back as ':' instead of
        // '?', which lets the two be told apart.
        const int found = ::getopt_long(argc, argv, ":hVj:", options, nullptr);
        if (found == -1) break;
        // optarg is null for an option without a value, and a string_view must not be built from a
        // null pointer.
        const std::string_view value = ::optarg != nullptr ? ::optarg : "";
        switch (found) {
            case 'h':
                // Returns at once, so what follows on the line is not looked at: "--help --bogus"
                // shows the help, while "--bogus --help" is refused.
                return {answer_with(usage), {}, {}};
            case 'V':
                return {answer_with(version), {}, {}};
            case count_option:
                counting = true;
                break;
            case sum_option:
                summing = true;
                break;
            case unique_option:
                arguments.placing.unique = true;
                break;
            case 'j':
                // Each value is checked as it is reached: "--jobs 2 --jobs 4" ends with 4, but
                // "--jobs 0 --jobs 4" is refused at the 0.
                if (const auto jobs = number_within(value, 1, most_jobs))
                    arguments.placing.jobs = *jobs;
                else
                    return bad_value("--jobs", jobs_takes, value);
                break;
            case part_option:
                if (const auto part = part_within(value))
                    arguments.placing.part = *part;
                else
                    return bad_value("--part", part_takes, value);
                parted = true;
                break;
            case ':':
                if (::optopt == 'j' || std::string_view(argv[at]).starts_with("--j"))
                    return refused("option '--jobs' takes " + jobs_takes);
                // Only --jobs and --part take a value, so what isn't the first must be the second.
                // Another option with a value would need its own test here.
                return refused("option '--part' takes " + part_takes);
            default: {
                const std::string_view given = argv[std::min(at, argc - 1)];
                // For an unknown letter optopt holds that letter, and for an unknown long option
                // 0. It is also set when a known long option is given a value it doesn't take,
                // hence the test for "--": "-x" is refused here, "--count=3" goes on to the next
                // test.
                if (::optopt != 0 && !given.starts_with("--"))
                    return refused("invalid option " + quoted_answer(std::string(1, static_cast<char>(::optopt))));
                if (given.find('=') != std::string_view::npos)
                    return refused("option " + quoted_answer(given.substr(0, given.find('='))) + " takes no value");
                return refused("unrecognized option " + quoted_answer(given));
            }
        }
    }
    // Handled before the check for stray arguments, since here the remaining arguments are the
    // files. --jobs is accepted beside --sum but has no effect on it.
    if (summing) {
        if (counting || parted || arguments.placing.unique)
            return refused("option '--sum' goes with none of --count, --part and --unique");
        // By default getopt_long moves the other arguments behind the options, so the files run
        // from optind to the end. With none left the list is empty but still present, which is how
        // main knows to add up from standard input.
        arguments.sum.emplace(argv + ::optind, argv + argc);
        return arguments;
    }
    if (::optind < argc) return refused("unexpected argument " + quoted_answer(argv[::optind]));
    if (parted && !counting) return refused("option '--part' goes with --count only");
    // --unique is independent of this choice, and works with a listing as well as with a count.
    arguments.placing.placements = counting ? Placements::count : Placements::list;
    return arguments;
}

}  // namespace chess
