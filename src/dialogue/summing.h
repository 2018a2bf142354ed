// --sum: the whole count from the outputs of its parts, read from files or
// standard input, checked and added up by parts/part_set.h.
#pragma once

#include <string>
#include <vector>

namespace chess {

/// Reads the outputs named (`-` for standard input; none: standard input
/// alone) and writes "Placements: N", the whole count, on standard output.
/// A set that is not whole, or an input that cannot be read, gets a line on
/// standard error for each fault and nothing on standard output. Returns
/// the exit status: 0, exit_parts_not_whole, or exit_console_failed.
int sum_part_outputs(const std::vector<std::string>& names);

}  // namespace chess
