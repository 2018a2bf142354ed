// Dialogues run inside the test process, one after another, each with its
// console and results file caught whole in files of the runner's own: for
// showing that a run leaves nothing behind that the next one would see.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "dialogue/dialogue.h"
#include "dialogue/status.h"

namespace chess::testing {

struct InProcessOutcome {
    int status = 0;
    std::string console, figure;

    bool operator==(const InProcessOutcome&) const = default;
};

class InProcessRunner {
public:
    InProcessRunner() {
        const char* base = std::getenv("TMPDIR");
        directory_ = std::string(base != nullptr ? base : "/tmp") + "/chess-figures-run-XXXXXX";
        if (::mkdtemp(directory_.data()) == nullptr) std::abort();
        console_fd_ = ::open((directory_ + "/console").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        null_fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (console_fd_ < 0 || null_fd_ < 0) std::abort();
    }
    ~InProcessRunner() {
        reset_program_state(null_fd_, "/dev/null", null_fd_);  // lets go of our results file
        ::close(console_fd_);
        ::close(null_fd_);
        ::unlink((directory_ + "/console").c_str());
        ::unlink((directory_ + "/figure").c_str());
        ::rmdir(directory_.c_str());
    }
    InProcessRunner(const InProcessRunner&) = delete;
    InProcessRunner& operator=(const InProcessRunner&) = delete;

    /// One whole dialogue on `input`, as main holds it, with sizes up to
    /// `size_limit`; failures are told to /dev/null.
    InProcessOutcome run(std::string_view input, std::int32_t size_limit = largest_size) {
        if (::ftruncate(console_fd_, 0) != 0 || ::lseek(console_fd_, 0, SEEK_SET) != 0) std::abort();
        reset_program_state(console_fd_, directory_ + "/figure", null_fd_);
        empty_results_file();
        TextSource source(input);
        TokenReader answers(source);
        InProcessOutcome outcome;
        outcome.status = run_dialogue(answers, size_limit);
        close_results_file();
        flush_console();
        outcome.status = std::max(outcome.status, outputs_status());
        outcome.console = read(directory_ + "/console");
        outcome.figure = read(directory_ + "/figure");
        return outcome;
    }

private:
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string directory_;
    int console_fd_ = -1;
    int null_fd_ = -1;
};

}  // namespace chess::testing
