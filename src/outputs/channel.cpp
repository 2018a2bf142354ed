#include "outputs/channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "signals/stop.h"

namespace chess {

void Channel::attach(int fd, bool flush_each_piece) {
    struct stat file {};
    fd_ = fd;
    flush_each_piece_ = flush_each_piece;
    regular_file_ = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    cut_back_ = false;
    error_ = 0;
    terminal_ = nullptr;
    before_write_ = nullptr;
    used_ = 0;
    pieces_out_ = 0;
    bytes_out_.store(0, std::memory_order_relaxed);
    piece_ends_.clear();
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(capacity);
        piece_ends_.reserve(capacity / 128);  // a block is more than 128 bytes
    }
}

int Channel::detach() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// The buffer is full, the piece is large, or the channel cannot write. A
// large piece goes out on its own; the end_piece() that follows it finds the
// buffer empty and marks its end at offset 0.
void Channel::append_slowly(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return;
    if (used_ + bytes.size() > capacity) flush();
    if (bytes.size() >= capacity) {
        flush();
        if (error_ == 0) put_out(bytes, {});
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void Channel::flush() {
    if (used_ == 0 && piece_ends_.empty()) return;
    if (fd_ >= 0 && error_ == 0) put_out({buffer_.get(), used_}, piece_ends_);
    used_ = 0;
    piece_ends_.clear();
}

void Channel::write_pieces(std::string_view bytes, const std::vector<std::size_t>& ends) {
    flush();
    if (fd_ >= 0 && error_ == 0 && !bytes.empty()) put_out(bytes, ends);
}

// Writes out `bytes`, in which whole pieces end at `ends`, and counts the
// pieces that went out whole.
void Channel::put_out(std::string_view bytes, const std::vector<std::size_t>& ends) {
    std::unique_lock<std::mutex> shared;
    if (terminal_ != nullptr) {
        shared = std::unique_lock(*terminal_);
        before_write_();
    }
    const std::size_t done = write_out(bytes);
    bytes_out_.fetch_add(done, std::memory_order_relaxed);
    const auto whole = std::upper_bound(ends.begin(), ends.end(), done);
    pieces_out_ += static_cast<std::uint64_t>(whole - ends.begin());
    if (done < bytes.size() && cut_back_) cut_back(done - (whole == ends.begin() ? 0 : *(whole - 1)));
}

// Takes the last `torn` bytes off the file: the start of a piece that could
// not be written whole. Nobody else writes the file meanwhile (it is locked).
void Channel::cut_back(std::size_t torn) {
    struct stat file {};
    if (torn == 0 || ::fstat(fd_, &file) != 0 || file.st_size < static_cast<off_t>(torn)) return;
    // Nothing more can be done where even this fails: the file's failure is
    // told already.
    if (::ftruncate(fd_, file.st_size - static_cast<off_t>(torn)) != 0) return;
}

// Writes as much of `bytes` as the descriptor takes, and returns how much
// that was; records why the rest did not go. A write that a signal
// interrupts is resumed, so that a piece already begun is not cut short; a
// descriptor left non-blocking by whoever shares it is waited for. After a
// stop, a reader that takes nothing is given up on (WritePatience).
std::size_t Channel::write_out(std::string_view bytes) {
    WritePatience patience;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!regular_file_ && !patience.go_on()) {
            error_ = EINTR;
            break;
        }
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            patience.took_bytes();
            continue;
        }
        int failure = n == 0 ? EIO : errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK) {
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, patience.wait_ms()) >= 0) continue;
            failure = errno;
        }
        if (failure == EINTR) continue;
        error_ = failure;
        break;
    }
    return done;
}

}  // namespace chess
