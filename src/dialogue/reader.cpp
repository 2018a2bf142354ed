#include "dialogue/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "signals/stop.h"

namespace chess {

// A descriptor left non-blocking by whoever shares it is waited on, not
// taken for ended. A stop signal ends the wait, and the reading: the read
// then fails with EINTR.
long FdSource::read(char* into, std::size_t size) {
    for (;;) {
        if (stop_asked()) {
            errno = EINTR;
            return -1;
        }
        const ssize_t n = ::read(fd_, into, size);
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd readable{fd_, POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0 && errno != EINTR) return -1;
        } else if (errno != EINTR) {
            return -1;
        }
    }
}

long TextSource::read(char* into, std::size_t size) {
    const std::size_t n = std::min(size, text_.size());
    std::memcpy(into, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<long>(n);
}

// Reads into the free end of the buffer. A stop signal is looked for first,
// whatever the source: a source that never blocks (/dev/zero, a long file)
// is then left at once, not only when it runs out.
bool TokenReader::read_more() {
    if (error_ != 0) return false;
    if (stop_asked()) {
        error_ = EINTR;
        return false;
    }
    const long n = source_.read(buffer_ + filled_, sizeof buffer_ - filled_);
    if (n <= 0) {
        if (n < 0) error_ = errno;
        return false;
    }
    filled_ += static_cast<std::size_t>(n);
    return true;
}

int TokenReader::next_byte() {
    if (at_ == filled_) {
        at_ = 0;
        filled_ = 0;
        if (!read_more()) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
}

// Reads on only while what came so far may still be the mark, so that an
// answer typed on a terminal is taken as soon as its line is.
void TokenReader::skip_byte_order_mark() {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    const auto so_far = [this, mark] { return std::string_view(buffer_, std::min(filled_, mark.size())); };
    while (filled_ < mark.size() && mark.starts_with(so_far()))
        if (!read_more()) break;
    if (so_far() == mark) at_ = mark.size();
}

namespace {

// The white space of the C locale, which separates answers.
bool is_space(int byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

// Drops the leading zeros of a token that is so far a sign and digits, past
// its first bytes as read and keeping one digit: the number stays the same.
// False when none could go.
bool fold_leading_zeros(std::string& token) {
    const std::size_t first = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (token.find_first_not_of("0123456789", first) != std::string::npos) return false;
    const std::size_t last_zero = std::min(token.find_first_not_of('0', first), token.size() - 1);
    const std::size_t from = std::max(first, TokenReader::kept_as_read);
    if (last_zero <= from) return false;
    token.erase(from, last_zero - from);
    return true;
}

void add_byte(TokenReader::Token& token, int byte) {
    if (!token.cut && token.text.size() == TokenReader::longest_token && !fold_leading_zeros(token.text))
        token.cut = true;
    if (token.cut)
        token.digits_past_cut = token.digits_past_cut && is_digit(byte);
    else
        token.text.push_back(static_cast<char>(byte));
}

}  // namespace

std::optional<TokenReader::Token> TokenReader::next() {
    if (!started_) {
        started_ = true;
        skip_byte_order_mark();
    }
    int byte = next_byte();
    while (byte >= 0 && is_space(byte)) byte = next_byte();
    if (byte < 0) return std::nullopt;
    Token token;
    for (; byte >= 0 && !is_space(byte); byte = next_byte()) add_byte(token, byte);
    // The run ends on a stop: what it cut short is no answer.
    if (error_ == EINTR) return std::nullopt;
    return token;
}

ParsedNumber parse_number(std::string_view token) {
    using Kind = ParsedNumber::Kind;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
    if (token.empty() || token.find_first_not_of("0123456789") != std::string_view::npos) return {Kind::not_a_number};
    std::int64_t value = 0;
    for (const char digit : token) {
        value = value * 10 + (digit - '0');
        if (value > std::int64_t{1} << 31) return {Kind::out_of_range};
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return {Kind::out_of_range};
    return {Kind::number, static_cast<std::int32_t>(value)};
}

// A cut token that is a number has thousands of digits beyond its leading
// zeros: far out of range.
ParsedNumber parse_number(const TokenReader::Token& token) {
    using Kind = ParsedNumber::Kind;
    if (!token.cut) return parse_number(token.text);
    const bool number = token.digits_past_cut && parse_number(token.text).kind == Kind::out_of_range;
    return {number ? Kind::out_of_range : Kind::not_a_number};
}

namespace {

// The length of the well-formed UTF-8 character that starts `text`, 0 when
// none does: the lead bytes, each with the range of the byte after it, that
// leave out overlong forms, surrogates and code points beyond U+10FFFF.
std::size_t utf8_length(std::string_view text) {
    struct Lead {
        unsigned char low, high, next_low, next_high;
        std::size_t length;
    };
    constexpr Lead leads[] = {{0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
                              {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
                              {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4}};
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x80) return 1;
    for (const Lead& lead : leads) {
        if (byte(0) < lead.low || byte(0) > lead.high) continue;
        if (text.size() < lead.length || byte(1) < lead.next_low || byte(1) > lead.next_high) return 0;
        for (std::size_t i = 2; i < lead.length; ++i)
            if ((byte(i) & 0xC0) != 0x80) return 0;
        return lead.length;
    }
    return 0;
}

// The code point of a well-formed character.
char32_t code_point(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    char32_t code = character.size() == 1 ? lead : lead & (0x7Fu >> character.size());
    for (const char byte : character.substr(1)) code = code << 6 | (static_cast<unsigned char>(byte) & 0x3Fu);
    return code;
}

// Characters that a terminal does not show as themselves: the C0 and C1
// controls and DEL, which it may take for commands; zero-width ones, the
// line and paragraph separators and the marks that turn the direction of the
// text, which would hide what was read or break the line. U+FEFF is a
// byte-order mark that stood anywhere but at the start.
bool is_hidden(char32_t code) {
    constexpr std::pair<char32_t, char32_t> hidden[] = {{0x00, 0x1F},     {0x7F, 0x9F},     {0x200B, 0x200F},
                                                        {0x2028, 0x202E}, {0x2060, 0x206F}, {0xFEFF, 0xFEFF}};
    return std::any_of(std::begin(hidden), std::end(hidden),
                       [code](const auto& range) { return code >= range.first && code <= range.second; });
}

void append_escaped(std::string& quote, std::string_view bytes) {
    constexpr std::string_view hex = "0123456789abcdef";
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        quote += "\\x";
        quote.push_back(hex[code >> 4]);
        quote.push_back(hex[code & 0xF]);
    }
}

}  // namespace

// Walks the text a character at a time, a byte that starts none being one
// of its own, so that a cut never splits a character.
std::string quoted_answer(std::string_view text, bool cut) {
    std::string quote = "'";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t valid = utf8_length(text.substr(at));
        const std::string_view character = text.substr(at, valid == 0 ? 1 : valid);
        if (at + character.size() > longest_quoted) {
            cut = true;
            break;
        }
        if (valid == 0 || is_hidden(code_point(character)))
            append_escaped(quote, character);
        else
            quote += character;
        at += character.size();
    }
    quote += cut ? "...'" : "'";
    return quote;
}

}  // namespace chess
