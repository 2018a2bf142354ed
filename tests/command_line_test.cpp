// The command line as GNU tools read it: each option alone, in pairs,
// repeated, after `--`, and with values the program does not take; the
// status and the first line of standard error of each, the results file
// untouched where the run ends before the dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "long_run.h"
#include "run_program.h"

namespace chess::testing {
namespace {

// Compared byte for byte as what follows the refusal line on standard error, so the column padding
// and the last newline count: a change to the program's usage text has to be made here too.
const std::string usage_line =
    "Usage: chess-figures [--count [--part I/M]] [--unique] [--jobs N]\n"
    "       chess-figures --sum [FILE...]\n"
    "       chess-figures --help | --version\n";
// Put into the file "figure" before each run; finding the same bytes afterwards shows that the run
// neither emptied the file nor wrote to it.
const std::string earlier_results = "results of an earlier run\n";

// One run of the program and what it must leave behind. Rows that expect an error leave out the
// last member, so its default "" applies, and as every string starts with "", such a row asks
// nothing of standard output through it.
struct Line {
    // Becomes the test's name, so it must be unique in the table and made of letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> arguments;
    // In the rows below, 0 is a run that ends well, 64 a refused command line and 6 a --sum whose
    // input cannot be read or is not a part's output.
    int status;
    // Holds its closing newline too, since the test cuts standard error just after the first one.
    std::string first_error_line;  // empty: nothing on standard error
    // A borrowed pointer: the rows take it from the strings defined above the table, which must
    // stay unchanged while the tests run.
    const char* out_starts = "";   // what standard output begins with
};

// GoogleTest finds this by the argument's type and shows the row's name in a failure.
void PrintTo(const Line& line, std::ostream* out) { *out << line.name; }

// Besides being an expected beginning, this marks the rows that reach the dialogue: the test
// compares against it to decide whether the results file must be untouched.
const std::string dialogue = "You can input only even values.";
const std::string help = "Usage: chess-figures";
// The macro must be a string literal, as it is joined to its neighbours at compile time.
const std::string version = "chess-figures " CHESS_VERSION "\n";

// Builds the whole first line of an error: "unexpected argument '4'" becomes "chess-figures:
// unexpected argument '4'" and a newline.
std::string refusal(const std::string& message) { return "chess-figures: " + message + "\n"; }

// Must stay below the strings it takes pointers from, as objects in one source file are
// initialized in order. The rows also fix which argument wins: a bad value or a help or version
// option ends the reading at once, so "--help --jobs 0" prints help while "--jobs 0 --help" is
// refused, and "--jobs 0x" is refused although a good value follows. Stray arguments and options
// that do not go together are judged later: "4 --help" still prints help, and --part may come
// before --count.
const Line lines[] = {
    {"NoArguments", {}, 0, "", dialogue.c_str()},
    {"Count", {"--count"}, 0, "", dialogue.c_str()},
    {"JobsSpaced", {"--jobs", "2"}, 0, "", dialogue.c_str()},
    {"JobsJoined", {"--jobs=2"}, 0, "", dialogue.c_str()},
    {"JobsShort", {"-j", "2"}, 0, "", dialogue.c_str()},
    {"JobsShortJoined", {"-j2"}, 0, "", dialogue.c_str()},
    {"JobsAbbreviated", {"--jo", "2"}, 0, "", dialogue.c_str()},
    {"Help", {"--help"}, 0, "", help.c_str()},
    {"HelpShort", {"-h"}, 0, "", help.c_str()},
    {"Version", {"--version"}, 0, "", version.c_str()},
    {"VersionShort", {"-V"}, 0, "", version.c_str()},
    {"EndOfOptions", {"--"}, 0, "", dialogue.c_str()},
    {"CountWithJobs", {"--count", "--jobs", "3"}, 0, "", dialogue.c_str()},
    {"CountWithPart", {"--count", "--part", "2/3"}, 0, "", dialogue.c_str()},
    {"PartBeforeCount", {"--part=2/3", "--count"}, 0, "", dialogue.c_str()},
    {"HelpThenVersion", {"--help", "--version"}, 0, "", help.c_str()},
    {"VersionThenHelp", {"--version", "--help"}, 0, "", version.c_str()},
    {"HelpBeforeABadValue", {"--help", "--jobs", "0"}, 0, "", help.c_str()},
    {"HelpAfterAnArgument", {"4", "--help"}, 0, "", help.c_str()},
    {"CountTwice", {"--count", "--count"}, 0, "", dialogue.c_str()},
    {"JobsTwice",
     {"--jobs", "0x", "--jobs", "2"},
     64,
     refusal("option '--jobs' takes a number of threads from 1 to 1024, not '0x'")},
    {"JobsTwiceTheLastTaken", {"--jobs", "2", "-j", "3"}, 0, "", dialogue.c_str()},
    {"PartTwice", {"--count", "--part", "1/2", "--part", "2/2"}, 0, "", dialogue.c_str()},
    {"CountAfterTheEnd", {"--", "--count"}, 64, refusal("unexpected argument '--count'")},
    {"CountBeforeTheEnd", {"--count", "--"}, 0, "", dialogue.c_str()},
    {"BadValueBeforeHelp",
     {"--jobs", "0", "--help"},
     64,
     refusal("option '--jobs' takes a number of threads from 1 to 1024, not '0'")},
    {"JobsZero", {"--jobs", "0"}, 64, refusal("option '--jobs' takes a number of threads from 1 to 1024, not '0'")},
    {"JobsWord", {"-j", "x"}, 64, refusal("option '--jobs' takes a number of threads from 1 to 1024, not 'x'")},
    {"JobsTooMany",
     {"--jobs=1025"},
     64,
     refusal("option '--jobs' takes a number of threads from 1 to 1024, not '1025'")},
    {"JobsMissing", {"--jobs"}, 64, refusal("option '--jobs' takes a number of threads from 1 to 1024")},
    {"JobsShortMissing", {"-j"}, 64, refusal("option '--jobs' takes a number of threads from 1 to 1024")},
    {"PartPastItsCount",
     {"--count", "--part", "5/4"},
     64,
     refusal("option '--part' takes I/M, part I of M parts, 1 <= I <= M <= 10000, not '5/4'")},
    {"PartZero",
     {"--count", "--part", "0/3"},
     64,
     refusal("option '--part' takes I/M, part I of M parts, 1 <= I <= M <= 10000, not '0/3'")},
    {"PartOfNone",
     {"--count", "--part=1/0"},
     64,
     refusal("option '--part' takes I/M, part I of M parts, 1 <= I <= M <= 10000, not '1/0'")},
    {"PartMissing",
     {"--count", "--part"},
     64,
     refusal("option '--part' takes I/M, part I of M parts, 1 <= I <= M <= 10000")},
    {"PartWithoutCount", {"--part", "1/2"}, 64, refusal("option '--part' goes with --count only")},
    {"CountWithAValue", {"--count=1"}, 64, refusal("option '--count' takes no value")},
    {"Unique", {"--unique"}, 0, "", dialogue.c_str()},
    {"UniqueShortened", {"--u"}, 0, "", dialogue.c_str()},
    {"UniqueCountPart", {"--unique", "--count", "--part", "1/2"}, 0, "", dialogue.c_str()},
    {"UniqueWithAValue", {"--unique=yes"}, 64, refusal("option '--unique' takes no value")},
    {"UniqueAfterTheEnd", {"--", "--unique"}, 64, refusal("unexpected argument '--unique'")},
    {"UnknownLong", {"--Count"}, 64, refusal("unrecognized option '--Count'")},
    {"UnknownShort", {"-x"}, 64, refusal("invalid option 'x'")},
    {"AnArgument", {"4"}, 64, refusal("unexpected argument '4'")},
    {"AnArgumentAfterCount", {"--count", "4"}, 64, refusal("unexpected argument '4'")},
    {"AnEmptyArgument", {""}, 64, refusal("unexpected argument ''")},
    // --sum reads files, or standard input, here the answers of a dialogue.
    {"SumOfStandardInput", {"--sum"}, 6, refusal("standard input: not the output of a part of a count")},
    {"SumOfDash", {"--su", "-"}, 6, refusal("standard input: not the output of a part of a count")},
    {"SumOfAFileNotThere", {"--sum", "part-1.out"}, 6, refusal("'part-1.out': No such file or directory")},
    {"SumOfAFileAfterTheEnd", {"--sum", "--", "--count"}, 6, refusal("'--count': No such file or directory")},
    {"SumThenHelp", {"--sum", "x", "--help"}, 0, "", help.c_str()},
    {"SumWithCount",
     {"--count", "--sum"},
     64,
     refusal("option '--sum' goes with none of --count, --part and --unique")},
    {"SumWithPart",
     {"--sum", "x", "--part", "1/2"},
     64,
     refusal("option '--sum' goes with none of --count, --part and --unique")},
    {"SumWithUnique",
     {"--sum", "--unique"},
     64,
     refusal("option '--sum' goes with none of --count, --part and --unique")},
    {"SumWithAValue", {"--sum=x"}, 64, refusal("option '--sum' takes no value")},
    {"SumAfterTheEnd", {"--", "--sum"}, 64, refusal("unexpected argument '--sum'")},
};

class CommandLineTableTest : public ::testing::TestWithParam<Line> {};

// A refusal is one line and then the usage lines; the results file is left
// alone whenever the run ends before the dialogue.
TEST_P(CommandLineTableTest, StatusAndFirstLineOfStandardError) {
    const Line& line = GetParam();
    // Each row gets its own directory, so the files that the --sum rows name are not there.
    const WorkingDirectory work;
    write_file(work.path + "/figure", earlier_results);
    RunOptions options;
    options.arguments = line.arguments;
    // Every row gets the same answers on standard input. Rows that reach the dialogue read them as
    // such, while --sum without a file, or with "-", takes them as its input and rejects them.
    const Outcome run = run_program(work.path, "4 1 queen\n", options);
    EXPECT_EQ(run.status, line.status);
    // With nothing on standard error, find gives npos, and adding 1 wraps it to 0, so the cut is
    // empty and matches an empty expectation.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), line.first_error_line);
    EXPECT_TRUE(run.out.starts_with(line.out_starts)) << run.out.substr(0, 80);
    // A refused command line gets stricter checks: standard error is exactly the refusal and the
    // usage, and standard output, which the check above leaves open for these rows, is empty.
    if (line.status == 64) {
        EXPECT_EQ(run.err, line.first_error_line + usage_line);
        EXPECT_EQ(run.out, "");
    }
    // Takes in the refused, help, version and --sum rows. Those that reach the dialogue are left
    // out, since a run without --count may write its results there.
    if (line.status == 64 || std::string(line.out_starts) != dialogue) {
        EXPECT_EQ(read_file(work.path + "/figure"), earlier_results);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTableTest, ::testing::ValuesIn(lines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chess::testing
