#include "dialogue/run.h"

#include <algorithm>
#include <utility>

#include "board/output.h"
#include "board/state.h"
#include "board/stop.h"
#include "dialogue/status.h"

namespace chess {

void reset_run(int console_fd, std::string results_path, int error_fd) {
    reset_program_variables();
    stop_state.reset();
    reset_outputs(console_fd, std::move(results_path), error_fd);
}

int hold_run(const std::function<int()>& body) {
    empty_results_file();
    attach_console();
    const int status = body();
    close_results_file();
    flush_console();
    return std::max(status, outputs_status());
}

}  // namespace chess
