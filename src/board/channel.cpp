#include "board/channel.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace chess {

void Channel::attach(int fd, bool flush_each_piece, const volatile std::sig_atomic_t* give_up) {
    fd_ = fd;
    flush_each_piece_ = flush_each_piece;
    give_up_ = give_up;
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
// so that a piece already begun is never left cut short by a signal; a
// descriptor left non-blocking by whoever shares it is waited for.
void Channel::write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // A signal that ends a write early leaves it short, or failed with
        // EINTR when nothing went; either way the reader is not keeping up.
        const bool asked_to_stop = give_up_ != nullptr && *give_up_ != 0;
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            if (!bytes.empty() && asked_to_stop) {
                error_ = EINTR;
                return;
            }
            continue;
        }
        int failure = errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, -1) >= 0) continue;
            failure = errno;
        }
        if (failure == EINTR && !asked_to_stop) continue;
        error_ = failure;  // EINTR here: given up for a signal
        return;
    }
}

}  // namespace chess
