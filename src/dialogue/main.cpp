// chess-figures: places chess figures of one kind on an even-sized board so
// that none attacks another, and writes every such placement to the console
// and to the results file "figure".
#include <algorithm>

#include <unistd.h>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "dialogue/run.h"
#include "dialogue/status.h"
#include "dialogue/summing.h"
#include "outputs/output.h"
#include "signals/stop.h"

int main(int argc, char** argv) {
    chess::take_standard_descriptors();
    chess::install_stop_handlers();
    const chess::Arguments arguments = chess::answer_arguments(argc, argv);
    if (arguments.answered) return std::max(*arguments.answered, chess::outputs_status());
    if (arguments.sum) return chess::sum_part_outputs(*arguments.sum);
    chess::FdSource standard_input(STDIN_FILENO);
    chess::TokenReader answers(standard_input);
    return chess::hold_run([&] { return chess::run_dialogue(answers, chess::largest_size, arguments.placing); },
                           arguments.placing.placements);
}
