// Failures and words for a person on standard error: one line each,
// beginning with the program's name, the progress line taken off first.
#pragma once

#include <string_view>

namespace chess {

/// Writes one line to standard error, prefixed with the program's name,
/// taking the progress line off first; at a terminal of known width its
/// words are wrapped to the window.
void tell_error(std::string_view message);

/// The same where standard error is a terminal, else nothing: a word for
/// a person, where a script has what it needs on the console.
void tell_at_terminal(std::string_view message);

/// Writes `text` to standard error as it is, the progress line taken off
/// first.
void tell_plain(std::string_view text);

}  // namespace chess
