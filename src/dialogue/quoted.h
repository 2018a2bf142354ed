// An answer or an argument as a message quotes it: on one line, short, and
// with control bytes shown as \xNN, so that no input can break the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chess {

/// `text` between single quotes; beyond `longest_quoted` bytes it is cut at
/// a character boundary and ends in "...", as it does when `cut` says the
/// text was already longer than what is given.
inline std::string quoted(std::string_view text, bool cut = false) {
    constexpr std::size_t longest_quoted = 40;
    constexpr auto is_continuation = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
    if (text.size() > longest_quoted) {
        std::size_t end = longest_quoted;
        while (end > 0 && is_continuation(text[end])) --end;
        text = text.substr(0, end);
        cut = true;
    }
    std::string quote = "'";
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code != 0x7F) {
            quote.push_back(byte);
            continue;
        }
        constexpr std::string_view hex = "0123456789abcdef";
        quote += "\\x";
        quote.push_back(hex[code >> 4]);
        quote.push_back(hex[code & 0xF]);
    }
    quote += cut ? "...'" : "'";
    return quote;
}

}  // namespace chess
