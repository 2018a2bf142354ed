// Counts in decimal, as the program writes them, added exactly however
// large: a count of placements on a large board runs to thousands of digits.
#pragma once

#include <string>
#include <string_view>

namespace chess {

/// Whether `text` is a count as the program writes one: decimal digits, no
/// sign, and no leading zero but for 0 itself.
bool is_count(std::string_view text);

/// a + b, both counts as is_count() takes them, written the same way.
std::string sum_of_counts(std::string_view a, std::string_view b);

}  // namespace chess
