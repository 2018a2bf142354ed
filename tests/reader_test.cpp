// The token reader, the strict reading of numbers and the quoting of answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/reader.h"
#include "signals/stop.h"

namespace chess {
namespace {

using Kind = ParsedNumber::Kind;

ParsedNumber number(std::int32_t value) { return {Kind::number, value}; }
constexpr ParsedNumber out_of_range{Kind::out_of_range};
constexpr ParsedNumber not_a_number{Kind::not_a_number};

// Gives its text one byte a read, as a terminal or a slow pipe may.
class TrickleSource : public ByteSource {
public:
    explicit TrickleSource(std::string_view text) : text_(text) {}
    long read(char* into, std::size_t size) override { return text_.read(into, std::min<std::size_t>(size, 1)); }

private:
    TextSource text_;
};

// Pieces put together by appending. (GCC 12 warns falsely, -Wrestrict, of a
// literal added in front of a temporary string.)
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

std::vector<std::string> tokens_from(ByteSource& source) {
    TokenReader reader(source);
    std::vector<std::string> tokens;
    while (const auto token = reader.next()) tokens.push_back(token->text);
    return tokens;
}

std::vector<std::string> tokens_of(std::string_view text) {
    TextSource source(text);
    return tokens_from(source);
}

TEST(ReaderTest, SplitsOnEveryKindOfWhiteSpace) {
    EXPECT_EQ(tokens_of("  4 2\tqueen\n\n4\r\n\v\f"), (std::vector<std::string>{"4", "2", "queen", "4"}));
    EXPECT_EQ(tokens_of(""), std::vector<std::string>{});
    EXPECT_EQ(tokens_of(" \n\t "), std::vector<std::string>{});
    EXPECT_EQ(tokens_of("last-without-newline"), std::vector<std::string>{"last-without-newline"});
}

TEST(ReaderTest, KeepsJunkBytesInsideAToken) {
    EXPECT_EQ(tokens_of(std::string("\xff\x01k\0ing", 7)), std::vector<std::string>{std::string("\xff\x01k\0ing", 7)});
}

// Only the input's very first bytes can be the mark, however the reads of
// the input fall.
TEST(ReaderTest, SkipsAByteOrderMarkAtTheStartOnly) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {mark + "4 2", {"4", "2"}},
        {mark + " 4", {"4"}},
        {mark, {}},
        {mark + mark + "4", {mark + "4"}},
        {"4 " + mark + "2", {"4", mark + "2"}},
        {" " + mark + "4", {mark + "4"}},
        {"\xEF\xBB", {"\xEF\xBB"}},
        {"\xEF\xBB"
         "4 2",
         {"\xEF\xBB"
          "4",
          "2"}},
        {"\xEF"
         " 4",
         {"\xEF", "4"}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(tokens_of(input), expected) << quoted_answer(input);
        TrickleSource trickle(input);
        EXPECT_EQ(tokens_from(trickle), expected) << quoted_answer(input) << " a byte a read";
    }
}

TEST(ReaderTest, LongTokensStayBoundedYetNumbersStayExact) {
    const std::string input = joined({"-", std::string(10000, '0'), "42 ", std::string(10000, 'x'), " 7"});
    TextSource source(input);
    TokenReader reader(source);
    const auto number = reader.next();
    ASSERT_TRUE(number);
    EXPECT_EQ(parse_number(*number), chess::number(-42));
    const auto word = reader.next();
    ASSERT_TRUE(word);
    EXPECT_TRUE(word->cut);
    EXPECT_EQ(word->text.size(), TokenReader::longest_token);
    EXPECT_EQ(parse_number(*reader.next()), chess::number(7));
    EXPECT_FALSE(reader.next());
}

// Folding leading zeros leaves the start of a number as it was read: what a
// message quotes of it.
TEST(ReaderTest, AFoldedNumberStartsAsRead) {
    const std::string input = joined({"-", std::string(10000, '0'), "42"});
    TextSource source(input);
    TokenReader reader(source);
    const auto token = reader.next();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->text.substr(0, TokenReader::kept_as_read), input.substr(0, TokenReader::kept_as_read));
    EXPECT_EQ(quoted_answer(*token), joined({"'", input.substr(0, longest_quoted), "...'"}));
}

// A token of a million bytes costs no more than reading it: what it is is
// settled once, not again for every further byte.
TEST(ReaderTest, AMillionByteTokenIsReadInOnePass) {
    const std::pair<std::string, ParsedNumber> cases[] = {
        {std::string(1'000'000, '7'), out_of_range},
        {joined({"-", std::string(1'000'000, '7')}), out_of_range},
        {std::string(1'000'000, '7') + "x", not_a_number},
        {std::string(1'000'000, '0') + "42", number(42)},
        {joined({"-", std::string(1'000'000, '0'), "5"}), number(-5)},
        {std::string(1'000'000, '0') + "2147483648", out_of_range},
        {std::string(1'000'000, 'x'), not_a_number},
        {joined({"x", std::string(1'000'000, '7')}), not_a_number},
    };
    for (const auto& [token, expected] : cases) {
        const std::string input = token + " 9";
        TextSource source(input);
        TokenReader reader(source);
        const auto first = reader.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(parse_number(*first), expected) << token.substr(0, 3);
        EXPECT_EQ(parse_number(*reader.next()), number(9));
    }
}

TEST(ReaderTest, ACutNumberIsOutOfRange) {
    const std::string input(5000, '1');
    TextSource source(input);
    TokenReader reader(source);
    EXPECT_EQ(parse_number(*reader.next()), out_of_range);
}

// Gives `first` on its first read and notes a stop signal, as the handler
// would while the reader takes those bytes; any later read gives more.
class StoppedAfterFirstRead : public ByteSource {
public:
    explicit StoppedAfterFirstRead(std::string first) : first_(std::move(first)) {}
    long read(char* into, std::size_t size) override {
        ++reads;
        const std::size_t n = std::min(size, first_.size());
        std::memcpy(into, first_.data(), n);
        first_.erase(0, n);
        stop_state.signal = SIGINT;
        return static_cast<long>(n);
    }
    int reads = 0;

private:
    std::string first_;
};

struct StopCase {
    std::string name, first;
    std::vector<std::string> tokens;  // before the reader gives nothing
};

// Endless input (/dev/zero, a huge file of spaces) is left at the next
// read: a stop is looked for before each, and a token it cuts short is no
// answer.
TEST(ReaderTest, AStopEndsTheReadingAtTheNextRead) {
    const std::size_t buffer = 4096;
    const StopCase cases[] = {
        {"NulBytes", std::string(buffer, '\0'), {}},
        {"Spaces", std::string(buffer, ' '), {}},
        {"Digits", std::string(buffer, '7'), {}},
        {"AnswerThenSpaces", joined({"4 ", std::string(buffer - 2, ' ')}), {"4"}},
        {"AnswerThenAToken", joined({"4 ", std::string(buffer - 2, 'x')}), {"4"}},
    };
    for (const StopCase& c : cases) {
        struct StopReset {
            ~StopReset() { stop_state.reset(); }
        } reset;
        StoppedAfterFirstRead source(c.first);
        TokenReader reader(source);
        std::vector<std::string> tokens;
        while (const auto token = reader.next()) tokens.push_back(token->text);
        EXPECT_EQ(tokens, c.tokens) << c.name;
        EXPECT_EQ(reader.error(), EINTR) << c.name;
        EXPECT_EQ(source.reads, 1) << c.name;
    }
}

TEST(ParseNumberTest, TellsWholeNumbersThatFit32BitsFromTheRest) {
    const std::pair<const char*, ParsedNumber> cases[] = {
        {"4", number(4)},
        {"+4", number(4)},
        {"-5", number(-5)},
        {"0", number(0)},
        {"-0", number(0)},
        {"007", number(7)},
        {"2147483647", number(2147483647)},
        {"+2147483647", number(2147483647)},
        {"-2147483648", number(-2147483647 - 1)},
        {"0002147483647", number(2147483647)},
        {"-0002147483648", number(-2147483647 - 1)},
        {"2147483648", out_of_range},
        {"-2147483649", out_of_range},
        {"+2147483648", out_of_range},
        {"0002147483648", out_of_range},
        {"99999999999", out_of_range},
        {"-99999999999", out_of_range},
        {"99999999999999999999", out_of_range},
        {"abc", not_a_number},
        {"4abc", not_a_number},
        {"99999999999x", not_a_number},
        {"4.0", not_a_number},
        {"--3", not_a_number},
        {"+-3", not_a_number},
        {"-", not_a_number},
        {"+", not_a_number},
        {"", not_a_number},
        {"0x10", not_a_number},
        {"1e3", not_a_number},
        {"\xEF\xBB\xBF"
         "4",
         not_a_number},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_number(std::string_view(text)), expected) << text;
}

TEST(QuotedAnswerTest, ShowsWhatWasReadOnOneShortLine) {
    struct Case {
        std::string text;
        bool cut;
        std::string quoted;
    };
    const Case cases[] = {
        {"quen", false, "'quen'"},
        {"\xd1\x84\xd0\xb5\xd1\x80\xd0\xb7\xd1\x8c", false, "'\xd1\x84\xd0\xb5\xd1\x80\xd0\xb7\xd1\x8c'"},  // ферзь
        {"\xf0\x9f\x98\x80", false, "'\xf0\x9f\x98\x80'"},  // an emoji: four bytes, well formed
        {"a\xc2\xa0"
         "b",
         false,
         "'a\xc2\xa0"
         "b'"},  // a no-break space shows
        {"\x01king", false, "'\\x01king'"},
        {std::string("k\0ng", 4), false, "'k\\x00ng'"},
        {"\x7f\x1b[2J", false, "'\\x7f\\x1b[2J'"},
        {"\xc2\x9b"
         "2J",
         false, "'\\xc2\\x9b2J'"},  // C1 CSI
        {"\xe2\x80\xae"
         "abc",
         false, "'\\xe2\\x80\\xaeabc'"},  // right-to-left override
        {"a\xe2\x80\xa8"
         "b",
         false, "'a\\xe2\\x80\\xa8b'"},  // line separator
        {"a\xe2\x80\x8b"
         "b",
         false, "'a\\xe2\\x80\\x8bb'"},  // zero-width space
        {"\xef\xbb\xbf"
         "4",
         false, "'\\xef\\xbb\\xbf4'"},       // a byte-order mark past the start
        {"k\xf6nig", false, "'k\\xf6nig'"},  // Latin-1
        {"\xff\xfe", false, "'\\xff\\xfe'"},
        {"\xc0\xaf", false, "'\\xc0\\xaf'"},                    // overlong '/'
        {"\xe0\x80\xaf", false, "'\\xe0\\x80\\xaf'"},           // overlong, three bytes
        {"\xed\xa0\x80", false, "'\\xed\\xa0\\x80'"},           // a surrogate
        {"\xf4\x90\x80\x80", false, "'\\xf4\\x90\\x80\\x80'"},  // beyond U+10FFFF
        {"\xd1", false, "'\\xd1'"},                             // cut off at the end
        {"\xe2\x84"
         "x",
         false, "'\\xe2\\x84x'"},                      // cut off inside
        {"\x80\x84\x96", false, "'\\x80\\x84\\x96'"},  // continuation bytes alone
        {"abc", true, "'abc...'"},
        {std::string(40, 'x'), false, joined({"'", std::string(40, 'x'), "'"})},
        {std::string(41, 'x'), false, joined({"'", std::string(40, 'x'), "...'"})},
        {std::string(39, 'x') + "\xff", false, joined({"'", std::string(39, 'x'), "\\xff'"})},
        {std::string(39, 'x') + "\xd1\x84", false,
         joined({"'", std::string(39, 'x'), "...'"})},  // never half a character
        {std::string(38, 'x') + "\xd1\x84"
                                "y",
         false, joined({"'", std::string(38, 'x'), "\xd1\x84...'"})},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_answer(c.text, c.cut), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace chess
