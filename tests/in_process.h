// Dialogues run inside the test process, one after another, each with its
// console and results file caught whole in files of the runner's own: for
// showing that a run leaves nothing behind that the next one would see.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "dialogue/dialogue.h"
#include "dialogue/run.h"
#include "files.h"

namespace chess::testing {

struct InProcessOutcome {
    int status = 0;
    std::string console, figure;

    bool operator==(const InProcessOutcome&) const = default;
};

class InProcessRunner {
public:
    InProcessRunner() : directory_(make_temporary_directory()) {
        console_fd_ = ::open((directory_ + "/console").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        null_fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (console_fd_ < 0 || null_fd_ < 0) std::abort();
    }
    ~InProcessRunner() {
        reset_run(null_fd_, "/dev/null", null_fd_);  // lets go of our results file
        ::close(console_fd_);
        ::close(null_fd_);
        std::filesystem::remove_all(directory_);
    }
    InProcessRunner(const InProcessRunner&) = delete;
    InProcessRunner& operator=(const InProcessRunner&) = delete;

    /// One run as main holds it, with `body` in place of the dialogue: the
    /// program as at start, then the run (hold_run()). Failures are told to
    /// /dev/null.
    InProcessOutcome run_with(const std::function<int()>& body, Placements placements = Placements::list) {
        if (::ftruncate(console_fd_, 0) != 0 || ::lseek(console_fd_, 0, SEEK_SET) != 0) std::abort();
        reset_run(console_fd_, directory_ + "/figure", null_fd_);
        InProcessOutcome outcome;
        outcome.status = hold_run(body, placements);
        outcome.console = read_file(directory_ + "/console");
        outcome.figure = read_file(directory_ + "/figure");
        return outcome;
    }

    /// One whole dialogue on `input`, with sizes up to `size_limit`, action
    /// 2 doing with the placements what `placements` says.
    InProcessOutcome run(std::string_view input, std::int32_t size_limit = largest_size,
                         Placements placements = Placements::list) {
        return run_with(
            [&] {
                TextSource source(input);
                TokenReader answers(source);
                return run_dialogue(answers, size_limit, {placements});
            },
            placements);
    }

private:
    std::string directory_;
    int console_fd_ = -1;
    int null_fd_ = -1;
};

}  // namespace chess::testing
