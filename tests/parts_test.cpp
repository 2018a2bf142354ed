// The parts of a count without the program: the label line written and read
// back, counts added in decimal, a part's output read however its bytes
// come, and a set of parts checked and summed, or its faults named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "parts/decimal.h"
#include "parts/part_label.h"
#include "parts/part_reader.h"
#include "parts/part_set.h"

namespace chess {
namespace {

// The line a run's console starts with here: console() writes it first, and both helpers that
// build a PartReader hand it the same text. The reader's `opened` flag, and its finding that a run
// began but never reached its count, rest on the two matching.
constexpr std::string_view opening = "You can input only even values.";

// Counts are added as decimal text, so no sum is bounded by a machine word. 3626 + 3468 carries
// out of the units and the hundreds; 1 + 99999 carries through every digit and grows by one;
// 18446744073709551615 is the largest 64-bit value, so adding 1 leaves that range; the last pair
// has 34 digits and its sum 35.
TEST(DecimalTest, AddsExactlyPastSixtyFourBits) {
    EXPECT_EQ(sum_of_counts("0", "0"), "0");
    EXPECT_EQ(sum_of_counts("3626", "3468"), "7094");
    EXPECT_EQ(sum_of_counts("1", "99999"), "100000");
    EXPECT_EQ(sum_of_counts("18446744073709551615", "1"), "18446744073709551616");
    EXPECT_EQ(sum_of_counts("7957585794365731759089254400000000", "7957585794365731759089254400000000"),
              "15915171588731463518178508800000000");
}

TEST(DecimalTest, TakesCountsAsTheProgramWritesThem) {
    // The last of these has 23 digits, more than 64 bits can hold, so the check cannot go through
    // an integer.
    for (const char* count : {"0", "7", "14200", "38808196316215335909928"}) EXPECT_TRUE(is_count(count)) << count;
    // One spelling for each count: digits alone, with no sign, space, point or exponent, and no
    // leading zero except in "0" itself, which is why "00" fails as "01" does.
    for (const char* other : {"", "-1", "+1", "01", "00", "1 ", " 1", "1.0", "1e5", "12a"})
        EXPECT_FALSE(is_count(other)) << other;
}

// The defaults are the question most tests share, so a call spells out only the fields it varies;
// the arguments keep the order in which the fields are initialised.
PartLabel label(int index, int count, int size = 12, const char* figure = "queen", int amount = 12,
                bool unique = false) {
    return {index, count, size, figure, amount, unique};
}

TEST(PartLabelTest, ReadsBackWhatItWrites) {
    EXPECT_EQ(label_line(label(2, 4)), "Count 2 of 4 parts: size 12, figure queen, amount 12");
    // "parts" stays plural for a set of one, a negative amount keeps its sign, and ", unique" is
    // there only when the flag is set.
    EXPECT_EQ(label_line(label(1, 1, 0, "king", -3, true)),
              "Count 1 of 1 parts: size 0, figure king, amount -3, unique");
    // The amounts reach both ends of a 32-bit int. The lowest is written as -2147483647 - 1
    // because 2147483648 by itself does not fit an int.
    for (const PartLabel& written :
         {label(2, 4), label(1, 1, 0, "king", 0), label(10000, 10000, 1000, "knight", -2147483647 - 1, true),
          label(3, 7, 6, "bishop", 2147483647)}) {
        const auto read = read_label_line(label_line(written));
        // An assertion that ends the test, since the lines below dereference the result.
        ASSERT_TRUE(read) << label_line(written);
        EXPECT_EQ(label_line(*read), label_line(written));
        EXPECT_TRUE(read->same_question(written));
        // The index and the count are compared by themselves because same_question leaves them
        // out.
        EXPECT_EQ(read->index, written.index);
        EXPECT_EQ(read->count, written.count);
    }
}

TEST(PartLabelTest, ReadsNoOtherLine) {
    // Near misses of a valid line: an index of 0 or beyond the count, a leading zero, a plus sign,
    // a trailing space, a second ", unique", a negative size, a capital letter, an empty figure.
    // The amount 2147483648 is one past the largest 32-bit int, so it must be refused, not
    // wrapped.
    for (const char* other :
         {"", "Placements: 14200", "Count 2 of 4 parts", "Count 2 of 4 parts: size 12, figure queen, amount 12 ",
          "Count 2 of 4 parts: size 12, figure queen, amount 12, unique, unique",
          "Count 5 of 4 parts: size 12, figure queen, amount 12",
          "Count 0 of 4 parts: size 12, figure queen, amount 12",
          "Count 02 of 4 parts: size 12, figure queen, amount 12",
          "Count 2 of 4 parts: size -2, figure queen, amount 12",
          "Count 2 of 4 parts: size 12, figure Queen, amount 12",
          "Count 2 of 4 parts: size 12, figure queen, amount 2147483648",
          "count 2 of 4 parts: size 12, figure queen, amount 12", "Count 2 of 4 parts: size 12, figure , amount 12",
          "Count +2 of 4 parts: size 12, figure queen, amount 12"})
        EXPECT_FALSE(read_label_line(other)) << other;
}

TEST(PartLabelTest, ASameQuestionIsTheSameAnswersAndOptions) {
    // Part 1 of 4 and part 3 of 5 still ask the same question: only the size, the figure, the
    // amount and the unique flag decide it.
    EXPECT_TRUE(label(1, 4).same_question(label(3, 5)));
    EXPECT_FALSE(label(1, 4).same_question(label(1, 4, 10)));
    EXPECT_FALSE(label(1, 4).same_question(label(1, 4, 12, "king")));
    EXPECT_FALSE(label(1, 4).same_question(label(1, 4, 12, "queen", 11)));
    EXPECT_FALSE(label(1, 4).same_question(label(1, 4, 12, "queen", 12, true)));
}

// A part's console as the program writes it.
std::string console(const PartLabel& part, const std::string& placements) {
    // The prompts are the same for any label, "Max: 12" included. The label and the count must
    // stay the last two lines, and "Count " must not occur before the label: the cases below cut
    // this text by searching for those words and by counting back from its end.
    return std::string(opening) + "\nInput the size of the board: ---\nMax: 12\nAll results will save in file\n" +
           label_line(part) + "\nPlacements: " + placements + "\n";
}

// `piece` must be above zero, or the loop would never move on. The last piece is whatever remains,
// and for empty bytes take() is not called at all, so finish() has to cope with a reader that was
// given nothing.
PartsRead read_in_pieces(const std::string& bytes, std::size_t piece) {
    PartReader reader(opening);
    for (std::size_t at = 0; at < bytes.size(); at += piece) reader.take(std::string_view(bytes).substr(at, piece));
    return reader.finish();
}

TEST(PartReaderTest, ReadsEveryPartOfAStreamHoweverItsBytesCome) {
    // The second count is 2 to the power 64, which only text can carry here. The third part comes
    // as its two lines alone, without an opening, and still counts as a finished part.
    const std::string stream = console(label(1, 3), "5") + console(label(2, 3), "18446744073709551616") +
                               "Count 3 of 3 parts: size 12, figure queen, amount 12\nPlacements: 0\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, stream.size()}) {
        const PartsRead read = read_in_pieces(stream, piece);
        // The size is asserted first because the checks below index the parts.
        ASSERT_EQ(read.parts.size(), 3u) << piece;
        EXPECT_EQ(read.parts[0].placements, "5");
        EXPECT_EQ(read.parts[1].placements, "18446744073709551616");
        EXPECT_EQ(read.parts[2].label.index, 3);
        EXPECT_EQ(read.unfinished, 0);
        EXPECT_EQ(read.unnamed, 0);
        EXPECT_TRUE(read.opened);
        EXPECT_FALSE(read.empty);
    }
}

// One input and what the reader must find in it. The name also becomes the test's name, so it has
// to be unique and made of letters and digits.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::size_t parts;
    int unfinished;
    int unnamed;
    bool opened;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class PartReaderCaseTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PartReaderCaseTest, FindsWhatTheInputHolds) {
    const ReadCase& c = GetParam();
    // One more than the length gives the whole input in a single piece and keeps the step above
    // zero for the empty case.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, c.bytes.size() + 1}) {
        const PartsRead read = read_in_pieces(c.bytes, piece);
        EXPECT_EQ(read.parts.size(), c.parts) << piece;
        EXPECT_EQ(read.unfinished, c.unfinished) << piece;
        EXPECT_EQ(read.unnamed, c.unnamed) << piece;
        EXPECT_EQ(read.opened, c.opened) << piece;
        EXPECT_EQ(read.empty, c.bytes.empty()) << piece;
    }
}

const std::string whole = console(label(1, 2), "3626");
// Everything before the label, its last newline included: what a run leaves when it stops before
// its count. It is cut from `whole`, so it must be defined after it.
const std::string prompts = whole.substr(0, whole.find("Count "));

// A line counts only once its newline has come. Cutting three bytes off the whole console leaves
// "Placements: 36", which looks like a count but is not the 3626 written, so the run is
// unfinished; losing just the newline has the same result. A label must be followed directly by
// its count: with another line between, that run is unfinished, and the whole run after it is
// still read. The overlong case is all digits, yet at 12 characters over the limit it gives no
// count.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PartReaderCaseTest,
    ::testing::Values(ReadCase{"Whole", whole, 1, 0, 0, true},
                      ReadCase{"LastTwoLinesAlone", whole.substr(whole.find("Count ")), 1, 0, 0, false},
                      ReadCase{"Empty", "", 0, 0, 0, false}, ReadCase{"StoppedBeforeItsCount", prompts, 0, 1, 0, true},
                      ReadCase{"CutInHalf", whole.substr(0, whole.size() / 2), 0, 1, 0, true},
                      ReadCase{"CutInItsCount", whole.substr(0, whole.size() - 3), 0, 1, 0, true},
                      ReadCase{"CutBeforeTheLastNewline", whole.substr(0, whole.size() - 1), 0, 1, 0, true},
                      ReadCase{"CutAfterTheLabel", whole.substr(0, whole.find("Placements")), 0, 1, 0, true},
                      ReadCase{"ALabelWithNoCountAfterIt",
                               prompts + label_line(label(1, 2)) + "\nsomething else\n" + whole, 1, 1, 0, true},
                      ReadCase{"AStoppedRunBetweenTwoWholeOnes", whole + prompts + whole, 2, 1, 0, true},
                      ReadCase{"ACountWithoutPart", prompts + "Placements: 14200\n", 0, 0, 1, true},
                      ReadCase{"AListing", prompts + "=====\n 0  + \n-----\nResult № 1\n=====\n", 0, 1, 0, true},
                      ReadCase{"NotAConsole", "Placements of queens\nhello\n", 0, 0, 0, false},
                      ReadCase{"NoNewlineAtAll", "Count 1 of 1 parts: size 4", 0, 0, 0, false},
                      ReadCase{"ACountNotInDecimal", prompts + label_line(label(1, 2)) + "\nPlacements: 3e5\n", 0, 1, 0,
                               true},
                      ReadCase{"ALineLongerThanAnyItLooksFor",
                               prompts + label_line(label(1, 2)) +
                                   "\nPlacements: " + std::string(PartReader::longest_line, '1') + "\n",
                               0, 1, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty last field means that the input could be read; the case of an unreadable input puts
// the reason there.
PartsInput input(const std::string& name, const std::string& bytes) {
    PartReader reader(opening);
    reader.take(bytes);
    return {name, reader.finish(), std::nullopt};
}

// `counts` needs at least `parts` entries, the count of part i standing at i - 1. The quotes
// belong to the name, as the faults repeat it unchanged.
std::vector<PartsInput> whole_set(int parts, const std::vector<std::string>& counts) {
    std::vector<PartsInput> inputs;
    for (int i = 1; i <= parts; ++i)
        inputs.push_back(input("'part-" + std::to_string(i) + ".out'",
                               console(label(i, parts), counts[static_cast<std::size_t>(i - 1)])));
    return inputs;
}

TEST(PartSetTest, AddsAWholeSetInAnyOrder) {
    std::vector<PartsInput> inputs = whole_set(4, {"3626", "3468", "3538", "3568"});
    // Four turns by one place put each part first once and bring back the starting order.
    for (int turn = 0; turn < 4; ++turn) {
        const PartsSum sum = sum_parts(inputs);
        EXPECT_EQ(sum.placements, "14200");
        EXPECT_TRUE(sum.faults.empty());
        std::rotate(inputs.begin(), inputs.begin() + 1, inputs.end());
    }
    // Swapping the first and third gives the order 3, 2, 1, 4, which no rotation reaches.
    std::swap(inputs[0], inputs[2]);
    EXPECT_EQ(sum_parts(inputs).placements, "14200");
}

TEST(PartSetTest, AddsPartsFromOneStreamAndPastSixtyFourBits) {
    // The parts stand in reverse within one stream, and each count fits 64 bits while their sum
    // does not.
    const std::string stream =
        console(label(2, 2), "18446744073709551615") + console(label(1, 2), "18446744073709551615");
    EXPECT_EQ(sum_parts({input("standard input", stream)}).placements, "36893488147419103230");
    // A set of one part is whole, and its count of 0 is a sum of "0", not a missing one.
    EXPECT_EQ(sum_parts({input("'one'", console(label(1, 1), "0"))}).placements, "0");
}

// The faults are the full messages in the order they must come.
struct SetCase {
    const char* name;
    std::vector<PartsInput> inputs;
    std::vector<std::string> faults;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

class PartSetFaultTest : public ::testing::TestWithParam<SetCase> {};

// A single fault is enough to withhold the sum. The lists are compared whole, so an extra fault, a
// changed word or another order fails too.
TEST_P(PartSetFaultTest, NamesEveryFaultAndGivesNoSum) {
    const PartsSum sum = sum_parts(GetParam().inputs);
    EXPECT_FALSE(sum.placements);
    EXPECT_EQ(sum.faults, GetParam().faults);
}

// The set is taken by value, so changing it leaves the shared `four` as it was; `at` must be an
// index within it.
std::vector<PartsInput> with(std::vector<PartsInput> inputs, std::size_t at, PartsInput changed) {
    inputs[at] = std::move(changed);
    return inputs;
}

// Adds an input without replacing one, so no part goes missing and a repeated part is the only
// fault.
std::vector<PartsInput> plus(std::vector<PartsInput> inputs, PartsInput more) {
    inputs.push_back(std::move(more));
    return inputs;
}

const std::vector<PartsInput> four = whole_set(4, {"1", "2", "3", "4"});

// An input that is refused does not fill its place, so its part is also reported missing: 'five'
// gives one fault for being of 5 parts and one for part 4 of 4. Neighbouring gaps are joined, as
// "2 and 3" or "5 to 8". The question most parts share is the set's, not the first one's: 'a' with
// size 8 loses to two parts of size 12, and since 'b' is part 1 too, nothing is missing. With no
// label at all, no size of the set is known, so no part is named missing.
INSTANTIATE_TEST_SUITE_P(
    Sets, PartSetFaultTest,
    ::testing::Values(
        SetCase{"AMissingPart", {four[0], four[1], four[3]}, {"part 3 of 4 is missing"}},
        SetCase{"MissingRuns",
                {input("'a'", console(label(1, 9), "1")), input("'b'", console(label(4, 9), "1")),
                 input("'c'", console(label(9, 9), "1"))},
                {"parts 2 and 3 of 9 are missing", "parts 5 to 8 of 9 are missing"}},
        SetCase{"ARepeatedPart",
                plus(four, input("'again'", console(label(2, 4), "2"))),
                {"part 2 of 4 is there 2 times: in 'part-2.out', 'again'"}},
        SetCase{"APartOfAnotherAmount",
                with(four, 2, input("'other'", console(label(3, 4, 12, "queen", 11), "3"))),
                {"'other': part 3 of 4 counts size 12, figure queen, amount 11, where the set counts size 12, "
                 "figure queen, amount 12",
                 "part 3 of 4 is missing"}},
        SetCase{"APartOfTheUniqueCount",
                with(four, 0, input("'unique'", console(label(1, 4, 12, "queen", 12, true), "1"))),
                {"'unique': part 1 of 4 counts size 12, figure queen, amount 12, unique, where the set counts "
                 "size 12, figure queen, amount 12",
                 "part 1 of 4 is missing"}},
        SetCase{"APartOfAnotherM",
                with(four, 3, input("'five'", console(label(4, 5), "4"))),
                {"'five': part 4 of 5, where the set is of 4 parts", "part 4 of 4 is missing"}},
        SetCase{
            "AStoppedPart",
            with(four, 1, input("'stopped'", prompts)),
            {"'stopped': a run in it ends before its count (stopped, failed or cut short)", "part 2 of 4 is missing"}},
        SetCase{"AnEmptyFile",
                with(four, 1, input("'empty'", "")),
                {"'empty': empty, not the output of a part of a count", "part 2 of 4 is missing"}},
        SetCase{"NotAPartsOutput",
                with(four, 1, input("'other'", "hello\n")),
                {"'other': not the output of a part of a count", "part 2 of 4 is missing"}},
        SetCase{"AnInputThatCouldNotBeRead",
                with(four, 1, PartsInput{"'dir'", {}, "Is a directory"}),
                {"'dir': Is a directory", "part 2 of 4 is missing"}},
        SetCase{"ACountWithNoPart",
                with(four, 1, input("'whole'", prompts + "Placements: 2\n")),
                {"'whole': a count in it names no part (counted without --part)", "part 2 of 4 is missing"}},
        SetCase{"TwoStoppedRunsInOneStream",
                {input("standard input", console(label(1, 3), "1") + prompts + console(label(3, 3), "3") + prompts)},
                {"standard input: 2 runs in it end before their count (stopped, failed or cut short)",
                 "part 2 of 3 is missing"}},
        SetCase{"NothingAtAll",
                {input("standard input", "")},
                {"standard input: empty, not the output of a part of a count"}},
        SetCase{"TheMostAnswerTheQuestion",
                {input("'a'", console(label(1, 2, 8), "1")), input("'b'", console(label(1, 2), "1")),
                 input("'c'", console(label(2, 2), "1"))},
                {"'a': part 1 of 2 counts size 8, figure queen, amount 12, where the set counts size 12, figure "
                 "queen, amount 12"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace chess
