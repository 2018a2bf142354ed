// A buffered byte stream onto a file descriptor. Text goes out only in the
// pieces it was appended in, so a reader of the descriptor never sees a
// piece cut short by the buffer, only by a failing device.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace chess {

class Channel {
public:
    /// Starts writing to `fd`. With `flush_each_piece` every end_piece()
    /// writes the buffer out, for a terminal where a person watches. When
    /// `give_up` is given, a write that a signal interrupts while *give_up is
    /// set is abandoned (error() then reads EINTR): a reader that has
    /// stopped reading cannot hold the program after it was told to stop.
    void attach(int fd, bool flush_each_piece, const volatile std::sig_atomic_t* give_up = nullptr);
    /// Writes out the buffer and forgets the descriptor (without closing it).
    int detach();
    bool attached() const { return fd_ >= 0; }

    /// Adds bytes behind what is buffered; large pieces go straight out.
    void append(std::string_view bytes) {
        if (used_ + bytes.size() <= capacity && bytes.size() < capacity && fd_ >= 0 && error_ == 0) {
            std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        append_slowly(bytes);
    }
    /// Marks the end of a whole piece (a result block, a prompt).
    void end_piece();
    /// Writes out everything buffered.
    void flush();

    /// errno of the first write that failed, 0 while every write succeeded.
    /// After a failure the channel drops what it is given.
    int error() const { return error_; }

    static constexpr std::size_t capacity = std::size_t{1} << 18;

private:
    void append_slowly(std::string_view bytes);
    void write_out(std::string_view bytes);

    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    int fd_ = -1;
    bool flush_each_piece_ = false;
    const volatile std::sig_atomic_t* give_up_ = nullptr;
    int error_ = 0;
};

}  // namespace chess
