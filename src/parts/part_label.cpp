/*
 * Writes a part's label as one line of text and parses such a line back. The parser works from the
 * front of a string_view: each helper removes what it matched, so the next one starts where it
 * stopped, and the first mismatch ends the attempt with nothing. The wording is spelled out both
 * in the writers and in the parser, so the two must change together.
 */
#include "parts/part_label.h"

#include <charconv>
#include <limits>

namespace chess {

namespace {

constexpr std::string_view unique_mark = ", unique";

// A whole number from `least` to `most` at the start of `text`, written as
// std::to_string writes it (no '+', no leading zero), taken off `text`.
template <typename Number>
std::optional<Number> take_number(std::string_view& text, Number least, Number most) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a number too large for the type as an error, so an overflowing value
    // never reaches the range check.
    if (error != std::errc{} || value < least || value > most) return std::nullopt;
    const std::string_view taken = text.substr(0, static_cast<std::size_t>(end - text.data()));
    // from_chars also accepts forms that to_string never writes: "007" gives 7, which is written
    // "7", so the comparison refuses it. "-0" fails the same way.
    if (taken != std::to_string(value)) return std::nullopt;
    text.remove_prefix(taken.size());
    return value;
}

// `expected` at the start of `text`, taken off it.
bool take(std::string_view& text, std::string_view expected) {
    // On a mismatch `text` stays as it was, which lets the caller try an optional piece such as
    // the unique mark.
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

// A word of lower-case letters at the start of `text`, taken off it.
std::optional<std::string> take_word(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && text[length] >= 'a' && text[length] <= 'z') ++length;
    if (length == 0) return std::nullopt;
    std::string word(text.substr(0, length));
    text.remove_prefix(length);
    return word;
}

}  // namespace

std::string question_of(const PartLabel& label) {
    return "size " + std::to_string(label.size) + ", figure " + label.figure + ", amount " +
           std::to_string(label.amount) + (label.unique ? std::string(unique_mark) : "");
}

std::string label_line(const PartLabel& label) {
    return "Count " + std::to_string(label.index) + " of " + std::to_string(label.count) +
           " parts: " + question_of(label);
}

std::optional<PartLabel> read_label_line(std::string_view line) {
    constexpr int most = std::numeric_limits<int>::max();
    PartLabel label;
    if (!take(line, "Count ")) return std::nullopt;
    const auto index = take_number(line, 1, most);
    if (!index || !take(line, " of ")) return std::nullopt;
    // The index just read is the lower limit, so "3 of 2" is refused while "2 of 2" passes.
    const auto count = take_number(line, *index, most);
    if (!count || !take(line, " parts: size ")) return std::nullopt;
    const auto size = take_number(line, 0, most);
    if (!size || !take(line, ", figure ")) return std::nullopt;
    auto figure = take_word(line);
    if (!figure || !take(line, ", amount ")) return std::nullopt;
    const auto amount =
        take_number(line, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!amount) return std::nullopt;
    // The mark may be absent, so failing to find it is no error here; whatever else is left over,
    // even a trailing space, makes the line no label.
    label.unique = take(line, unique_mark);
    if (!line.empty()) return std::nullopt;
    label.index = *index;
    label.count = *count;
    label.size = *size;
    label.figure = std::move(*figure);
    label.amount = *amount;
    return label;
}

}  // namespace chess
