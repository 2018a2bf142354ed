#include "board/channel.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace chess {

void Channel::attach(int fd, bool flush_each_piece) {
    fd_ = fd;
    flush_each_piece_ = flush_each_piece;
    error_ = 0;
    used_ = 0;
    if (!buffer_) buffer_ = std::make_unique<char[]>(capacity);
}

int Channel::detach() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// The buffer is full, the piece is large, or the channel cannot write.
void Channel::append_slowly(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return;
    if (used_ + bytes.size() > capacity) flush();
    if (bytes.size() >= capacity) {
        write_out(bytes);
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void Channel::end_piece() {
    if (flush_each_piece_) flush();
}

void Channel::flush() {
    if (used_ == 0) return;
    if (fd_ >= 0 && error_ == 0) write_out({buffer_.get(), used_});
    used_ = 0;
}

// Writes all of `bytes` or records why not. An interrupted write is resumed,
// so that a piece already begun is never left cut short by a signal.
void Channel::write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace chess
