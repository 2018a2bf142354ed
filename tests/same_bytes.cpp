/*
 * Finds the first offset where two strings differ and cuts both at the same place before it, so
 * the excerpts line up until the difference.
 */
#include "same_bytes.h"

#include <string>

namespace chess::testing {

namespace {

// Up to `length` bytes from `at`, with anything but printable ASCII escaped.
std::string excerpt(const std::string& text, std::size_t at, std::size_t length) {
    std::string shown;
    for (std::size_t i = at; i < text.size() && i < at + length; ++i) {
        // Unsigned, so that a byte such as 0xC3 gives the hex indexes 12 and 3, not a negative
        // one.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        }
    }
    return shown;
}

}  // namespace

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // Stops at the shorter length when one string begins the other: "abc" against "abcd" gives 3.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    // Offset 100 shows bytes 76 to 123; below 24 the unsigned subtraction would wrap, so the
    // excerpt starts at 0.
    const std::size_t from = at < 24 ? 0 : at - 24;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; first difference at byte " << at << ":\n  actual:   \""
                                         << excerpt(actual, from, 48) << "\"\n  expected: \""
                                         << excerpt(expected, from, 48) << "\"";
}

}  // namespace chess::testing
