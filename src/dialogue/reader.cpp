#include "dialogue/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "board/stop.h"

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

namespace {

// The white space of the C locale, which separates answers.
bool is_space(int byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// Drops the leading zeros of a token that is so far a sign and digits,
// keeping one digit: the number stays the same. False when none could go.
bool fold_leading_zeros(std::string& token) {
    const std::size_t first = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (token.find_first_not_of("0123456789", first) != std::string::npos) return false;
    const std::size_t last_zero = std::min(token.find_first_not_of('0', first), token.size() - 1);
    if (last_zero <= first) return false;
    token.erase(first, last_zero - first);
    return true;
}

}  // namespace

std::optional<TokenReader::Token> TokenReader::next() {
    int byte = next_byte();
    while (byte >= 0 && is_space(byte)) byte = next_byte();
    if (byte < 0) return std::nullopt;
    Token token;
    for (; byte >= 0 && !is_space(byte); byte = next_byte()) {
        if (token.cut) continue;
        if (token.text.size() == longest_token && !fold_leading_zeros(token.text)) {
            token.cut = true;
            continue;
        }
        token.text.push_back(static_cast<char>(byte));
    }
    // The run ends on a stop: what it cut short is no answer.
    if (error_ == EINTR) return std::nullopt;
    return token;
}

std::optional<std::int32_t> parse_number(std::string_view token) {
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
    if (token.empty() || token.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    for (const char digit : token) {
        value = value * 10 + (digit - '0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parse_number(const TokenReader::Token& token) {
    if (token.cut) return std::nullopt;
    return parse_number(token.text);
}

}  // namespace chess
