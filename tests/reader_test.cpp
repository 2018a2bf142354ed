// The token reader and the strict reading of numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/stop.h"
#include "dialogue/reader.h"

namespace chess {
namespace {

std::vector<std::string> tokens_of(std::string_view text) {
    TextSource source(text);
    TokenReader reader(source);
    std::vector<std::string> tokens;
    while (const auto token = reader.next()) tokens.push_back(token->text);
    return tokens;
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

TEST(ReaderTest, LongTokensStayBoundedYetNumbersStayExact) {
    const std::string input = "-" + std::string(10000, '0') + "42 " + std::string(10000, 'x') + " 7";
    TextSource source(input);
    TokenReader reader(source);
    const auto number = reader.next();
    ASSERT_TRUE(number);
    EXPECT_EQ(parse_number(*number), -42);
    const auto word = reader.next();
    ASSERT_TRUE(word);
    EXPECT_TRUE(word->cut);
    EXPECT_EQ(word->text.size(), TokenReader::longest_token);
    EXPECT_EQ(parse_number(*reader.next()), 7);
    EXPECT_FALSE(reader.next());
}

// A token of a million bytes costs no more than reading it: what it is is
// settled once, not again for every further byte.
TEST(ReaderTest, AMillionByteTokenIsReadInOnePass) {
    const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
        {std::string(1'000'000, '7'), std::nullopt},
        {std::string(1'000'000, '0') + "42", 42},
        {"-" + std::string(1'000'000, '0') + "5", -5},
        {std::string(1'000'000, 'x'), std::nullopt},
    };
    for (const auto& [token, expected] : cases) {
        const std::string input = token + " 9";
        TextSource source(input);
        TokenReader reader(source);
        const auto first = reader.next();
        ASSERT_TRUE(first);
        EXPECT_EQ(parse_number(*first), expected) << token.substr(0, 3);
        EXPECT_EQ(parse_number(*reader.next()), 9);
    }
}

TEST(ReaderTest, ACutNumberIsNoNumber) {
    const std::string input(5000, '1');
    TextSource source(input);
    TokenReader reader(source);
    EXPECT_EQ(parse_number(*reader.next()), std::nullopt);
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
        {"AnswerThenSpaces", std::string("4 ").append(buffer - 2, ' '), {"4"}},
        {"AnswerThenAToken", std::string("4 ").append(buffer - 2, 'x'), {"4"}},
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

TEST(ParseNumberTest, TakesOnlyWholeNumbersThatFit32Bits) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"4", 4},
        {"+4", 4},
        {"-5", -5},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"4abc", std::nullopt},
        {"4.0", std::nullopt},
        {"--3", std::nullopt},
        {"+-3", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_number(std::string_view(text)), expected) << text;
}

}  // namespace
}  // namespace chess
