// chess-figures: places chess figures of one kind on an even-sized board so
// that none attacks another, and writes every such placement to the console
// and to the results file "figure".
#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "board/output.h"
#include "board/state.h"
#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "search/search.h"

namespace {

extern "C" void note_signal(int signal_number) { chess::interrupt_signal = signal_number; }

// The handler only notes the signal; the program stops at the next safe
// point, after writing out the whole blocks it has. Reads and writes are not
// restarted, so a wait for an answer ends at once.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal_number, &action, nullptr);
}

// A standard descriptor that was closed is given /dev/null, so that the
// results file can never be opened on descriptor 1 and receive the dialogue.
void keep_standard_descriptors_taken() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = chess::answer_arguments(argc, argv)) return *status;
    keep_standard_descriptors_taken();
    catch_stop_signals();
    chess::report_placement = chess::report_to_outputs;
    chess::empty_results_file();
    chess::attach_console();
    chess::FdSource standard_input(STDIN_FILENO);
    chess::TokenReader answers(standard_input);
    const int status = chess::run_dialogue(answers);
    chess::close_results_file();
    chess::flush_console();
    return std::max(status, chess::output_status());
}
