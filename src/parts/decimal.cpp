/*
 * Checks and adds decimal numbers held as text, so that their length is bounded by memory and not
 * by an integer type.
 */
#include "parts/decimal.h"

#include <algorithm>

namespace chess {

bool is_count(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit by digit from the right, as on paper.
std::string sum_of_counts(std::string_view a, std::string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    std::string sum(a.size() + 1, '0');
    int carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int digit = a[a.size() - 1 - i] - '0' + carry;
        if (i < b.size()) digit += b[b.size() - 1 - i] - '0';
        carry = digit / 10;
        sum[sum.size() - 1 - i] = static_cast<char>('0' + digit % 10);
    }
    // Two digits and a carry make at most 9 + 9 + 1 = 19, so the carry left over is 0 or 1. 95 + 7
    // fills the extra place and gives 102; 12 + 7 leaves it unused, and it is dropped to avoid a
    // leading zero.
    if (carry == 0)
        sum.erase(0, 1);
    else
        sum.front() = '1';
    return sum;
}

}  // namespace chess
