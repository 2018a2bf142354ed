// The program's exit statuses beyond 0, in rising order of weight: when
// several apply, the highest is returned.
#pragma once

#include "outputs/output.h"

namespace chess {

inline constexpr int exit_input_ended = 1;                             // an answer never came
inline constexpr int exit_results_not_saved = results_failure_status;  // the results file failed
inline constexpr int exit_console_failed = 3;                          // standard output failed
inline constexpr int exit_unknown_answer = 4;                          // a figure word or an action that names none
inline constexpr int exit_out_of_memory = 5;                           // the board's search could not get its memory
inline constexpr int exit_parts_not_whole = 6;                         // --sum: the parts given are not a whole count's
inline constexpr int exit_bad_argument = 64;  // EX_USAGE: an argument the program does not take

/// 0, or the status of the weightiest failure of the outputs so far.
inline int outputs_status() {
    const OutputFailures failed = output_failures();
    if (failed.console) return exit_console_failed;
    if (failed.results) return exit_results_not_saved;
    return 0;
}

}  // namespace chess
