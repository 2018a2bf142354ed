// A buffered byte stream onto a file descriptor. Text goes out only in the
// pieces it was appended in, so a reader of the descriptor never sees a
// piece cut short by the buffer, only by a failing device or by a stop that
// its reader did not wait out (see WritePatience; a regular file has no
// reader to wait for, and is always written out).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace chess {

class Channel {
public:
    /// Starts writing to `fd`. With `flush_each_piece` every end_piece()
    /// writes the buffer out, for a terminal where a person watches.
    void attach(int fd, bool flush_each_piece);
    /// On a regular file, a write that fails part way is cut back to the
    /// end of the last whole piece, so the file never ends inside one.
    void keep_whole_pieces() { cut_back_ = regular_file_; }
    /// The descriptor is a terminal that other writers share: each write
    /// holds `terminal` and first calls `before_write`, which takes off
    /// whatever else the terminal shows. Until the next attach().
    void share_terminal(std::mutex* terminal, void (*before_write)()) {
        terminal_ = terminal;
        before_write_ = before_write;
    }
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
    /// Marks the end of a whole piece (a result block).
    void end_piece() {
        piece_ends_.push_back(used_);
        if (flush_each_piece_) flush();
    }
    /// Writes out everything buffered.
    void flush();
    /// Writes out what is buffered, then `bytes`, whole pieces that end at
    /// `ends` (offsets into `bytes`, rising): a buffer filled elsewhere.
    void write_pieces(std::string_view bytes, const std::vector<std::size_t>& ends);
    bool flushes_each_piece() const { return flush_each_piece_; }

    /// errno of the first write that failed, 0 while every write succeeded;
    /// EINTR when a write was given up after a stop. After a failure the
    /// channel drops what it is given.
    int error() const { return error_; }
    /// The pieces that reached the descriptor whole since attach().
    std::uint64_t pieces_out() const { return pieces_out_; }
    /// The bytes that reached the descriptor since attach(): it changes only
    /// when a write goes out, once a buffer at most.
    std::uint64_t bytes_out() const { return bytes_out_.load(std::memory_order_relaxed); }

    static constexpr std::size_t capacity = std::size_t{1} << 18;

private:
    void append_slowly(std::string_view bytes);
    void put_out(std::string_view bytes, const std::vector<std::size_t>& ends);
    std::size_t write_out(std::string_view bytes);
    void cut_back(std::size_t torn);

    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::vector<std::size_t> piece_ends_;  // where whole pieces end in the buffer, in order
    std::uint64_t pieces_out_ = 0;
    std::atomic<std::uint64_t> bytes_out_{0};  // read by the progress line while the writer writes
    int fd_ = -1;
    bool flush_each_piece_ = false;
    bool regular_file_ = false;  // no reader to wait for: always written out whole
    bool cut_back_ = false;
    int error_ = 0;
    std::mutex* terminal_ = nullptr;
    void (*before_write_)() = nullptr;
};

}  // namespace chess
