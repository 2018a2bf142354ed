// A set of parts of a count, checked and added up: the parts of one
// question, all of the same number of parts, each of them there exactly
// once and whole. A set that is not whole gives no sum: each fault is named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/part_reader.h"

namespace chess {

/// One input as it was read: its name as the messages give it, what
/// reading it found or, where it could not be read, why.
struct PartsInput {
    std::string name;
    PartsRead read;
    std::optional<std::string> failure;
};

/// The sum of a whole set, or every fault that keeps it from one, a line
/// each (without the program's name and the newline).
struct PartsSum {
    std::optional<std::string> placements;
    std::vector<std::string> faults;
};

PartsSum sum_parts(const std::vector<PartsInput>& inputs);

}  // namespace chess
