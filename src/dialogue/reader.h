// The answers of the dialogue, read as white-space-separated tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chess {

/// Where the bytes of the answers come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to `size` bytes; 0 at the end, -1 (with errno set) on failure.
    virtual long read(char* into, std::size_t size) = 0;
};

/// Standard input, read with read(2). After a stop signal (signals/stop.h)
/// every read fails with EINTR; a non-blocking descriptor is waited on.
class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    long read(char* into, std::size_t size) override;

private:
    int fd_;
};

/// A fixed text, for tests and the fuzzer.
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    long read(char* into, std::size_t size) override;

private:
    std::string_view text_;
};

class TokenReader {
public:
    explicit TokenReader(ByteSource& source) : source_(source) {}

    /// The next token, or nothing once the input has ended or failed, or a
    /// stop signal has come (signals/stop.h), which is looked for before every
    /// read of the source: then not even the token it cut short is given.
    /// A token runs to the next white space; a UTF-8 byte-order mark that
    /// starts the input is none of it. Only longest_token bytes of it are
    /// kept: beyond that, leading zeros of a number are folded away (past
    /// its first kept_as_read bytes), and anything else makes the token
    /// `cut`: longer than any figure word or number.
    struct Token {
        std::string text;
        bool cut = false;
        bool digits_past_cut = true;  // every byte dropped from a cut token is a digit
    };
    std::optional<Token> next();

    /// errno of the read that failed (EINTR after a stop signal), 0 when the
    /// input simply ended.
    int error() const { return error_; }

    static constexpr std::size_t longest_token = 4096;
    /// The start of a token that folding leaves as it was read, so that a
    /// message quoting the token shows what was read.
    static constexpr std::size_t kept_as_read = 64;

private:
    bool read_more();
    int next_byte();
    void skip_byte_order_mark();

    ByteSource& source_;
    char buffer_[4096]{};
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    int error_ = 0;
    bool started_ = false;
};

/// What a token is as a 32-bit signed number: an optional sign, then
/// decimal digits only, within range.
struct ParsedNumber {
    enum class Kind { number, out_of_range, not_a_number };
    Kind kind = Kind::not_a_number;
    std::int32_t value = 0;  // for Kind::number only

    bool operator==(const ParsedNumber&) const = default;
};
ParsedNumber parse_number(std::string_view token);
ParsedNumber parse_number(const TokenReader::Token& token);

/// The most bytes of an answer that a message quotes.
inline constexpr std::size_t longest_quoted = 40;
static_assert(longest_quoted <= TokenReader::kept_as_read, "a quoted token shows only bytes as read");

/// An answer as a message quotes it: between single quotes, on one line and
/// short. Bytes that are not part of well-formed UTF-8, and characters that a
/// terminal does not show as themselves (controls, zero-width and
/// direction marks, line separators), are shown as \xhh, a byte each;
/// beyond longest_quoted bytes the text is cut at a character and ends in
/// "...", as it does when `cut` says the text was already longer than what
/// is given.
std::string quoted_answer(std::string_view text, bool cut = false);
inline std::string quoted_answer(const TokenReader::Token& token) { return quoted_answer(token.text, token.cut); }

}  // namespace chess
