#include "outputs/shared.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>

#include "signals/stop.h"

namespace chess {

Outputs outputs;

std::string reason(int error) { return std::strerror(error); }

// Writes `bytes` to standard error, giving up as a stop allows.
void write_error_output(std::string_view bytes) {
    WritePatience patience;
    for (bool first = true; !bytes.empty() && (first || patience.go_on()); first = false) {
        const ssize_t n = ::write(outputs.error_output, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            patience.took_bytes();
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

// The columns of the terminal that standard error is; 0 where not known.
std::size_t error_columns() {
    winsize window{};
    if (::ioctl(outputs.error_output, TIOCGWINSZ, &window) != 0) return 0;
    return window.ws_col;
}

void reset_outputs(int console_fd, std::string path, int error_fd) {
    outputs.reset(console_fd, std::move(path), error_fd);
}

}  // namespace chess
