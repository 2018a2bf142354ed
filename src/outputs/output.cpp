#include "outputs/output.h"

#include "outputs/shared.h"
#include "signals/stop.h"

namespace chess {

// The results file first: a console whose reader is stalled cannot then
// keep the results unsaved.
void stop_now() {
    write_out_results();
    write_out_console();
    tell_error("interrupted; " + results_so_far());
    end_as(stop_state.signal);
}

// A quiet end does not hide a failure of the results file told before it,
// nor one of its last write-out: the run ends with that failure's status.
void end_if_asked() {
    if (stop_asked()) stop_now();
    if (!outputs.console_gone) return;
    write_out_results();
    erase_progress();
    if (output_failures().results) ::_exit(results_failure_status);
    end_as(SIGPIPE);
}

// What the channels hold goes out first, so the order of the bytes stays.
ListingTargets listing_targets() {
    write_out_console();
    write_out_results();
    const bool results_written =
        outputs.results_file.attached() && outputs.results_file.error() == 0 && !outputs.results_on_console;
    return {results_written ? &outputs.results_file : nullptr,
            outputs.console.error() == 0 ? &outputs.console : nullptr, outputs.console.flushes_each_piece()};
}

void listing_written() {
    check_console();
    check_results_file();
}

}  // namespace chess
