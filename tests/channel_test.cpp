// The buffered output: when bytes leave the buffer, and what a failing
// device leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "outputs/channel.h"
#include "signals/stop.h"

namespace chess {
namespace {

// What the pipe holds now, without waiting.
std::string drain(int fd) {
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe2(ends_, O_NONBLOCK), 0); }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    int ends_[2] = {-1, -1};
};

TEST_F(ChannelTest, TerminalModeWritesEachPieceAtOnce) {
    Channel channel;
    channel.attach(ends_[1], true);
    channel.append("a block\n");
    EXPECT_EQ(drain(ends_[0]), "");
    channel.end_piece();
    EXPECT_EQ(drain(ends_[0]), "a block\n");
}

TEST_F(ChannelTest, OtherwiseBytesWaitForAFullBufferOrAFlush) {
    Channel channel;
    channel.attach(ends_[1], false);
    channel.append("a prompt: ");
    channel.end_piece();
    EXPECT_EQ(drain(ends_[0]), "");
    EXPECT_EQ(channel.bytes_out(), 0U);
    channel.flush();
    EXPECT_EQ(drain(ends_[0]), "a prompt: ");
    EXPECT_EQ(channel.bytes_out(), 10U);
}

// A full buffer goes out before the piece that would overflow it, so the
// reader only ever sees whole pieces.
TEST(ChannelFileTest, BufferGoesOutInWholePieces) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    const auto written = [fd] { return static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)); };
    Channel channel;
    channel.attach(fd, false);
    const std::string piece(1000, 'x');
    std::size_t appended = 0;
    while (appended + piece.size() <= Channel::capacity) {
        channel.append(piece);
        appended += piece.size();
    }
    EXPECT_EQ(written(), 0U);
    channel.append(piece);
    EXPECT_EQ(written(), appended);
    channel.flush();
    EXPECT_EQ(written(), appended + piece.size());
    std::fclose(file);
}

// A pipe left non-blocking fills up; the channel waits for room rather than
// taking the full pipe for a failure.
TEST_F(ChannelTest, NonBlockingPipeIsWaitedFor) {
    std::string got;
    std::thread reader([&] {
        while (got.size() < 3 * Channel::capacity) {
            pollfd readable{ends_[0], POLLIN, 0};
            ::poll(&readable, 1, 1000);
            got += drain(ends_[0]);
        }
    });
    Channel channel;
    channel.attach(ends_[1], false);
    const std::string piece(Channel::capacity / 4, 'y');
    for (int i = 0; i < 12; ++i) channel.append(piece);
    channel.flush();
    reader.join();
    EXPECT_EQ(channel.error(), 0);
    EXPECT_EQ(got, std::string(3 * Channel::capacity, 'y'));
}

// After a stop signal, a reader that takes nothing is given up on after a
// moment; after a second one, at once.
TEST_F(ChannelTest, AfterAStopAReaderThatTakesNothingIsGivenUp) {
    const std::string piece(Channel::capacity / 2, 'z');
    for (const int signals : {1, 2}) {
        Channel channel;
        channel.attach(ends_[1], false);
        channel.append(piece);
        stop_state.signal = SIGINT;
        stop_state.signals = signals;
        channel.flush();
        stop_state.reset();
        EXPECT_EQ(channel.error(), EINTR) << signals;
        const std::string taken = drain(ends_[0]);
        EXPECT_LT(taken.size(), piece.size()) << signals;
        if (signals == 2) {
            EXPECT_EQ(taken, "");
        }
    }
}

// A reader that goes on taking bytes after a stop gets all that is buffered.
TEST_F(ChannelTest, AfterAStopAReaderThatKeepsReadingGetsEverything) {
    Channel channel;
    channel.attach(ends_[1], false);
    const std::string piece(Channel::capacity - 1, 'w');
    channel.append(piece);
    std::string got;
    std::thread reader([&] {
        while (got.size() < piece.size()) {
            pollfd readable{ends_[0], POLLIN, 0};
            ::poll(&readable, 1, 1000);
            char chunk[4096];
            const ssize_t n = ::read(ends_[0], chunk, sizeof chunk);
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    stop_state.signal = SIGTERM;
    stop_state.signals = 1;
    channel.flush();
    stop_state.reset();
    reader.join();
    EXPECT_EQ(channel.error(), 0);
    EXPECT_EQ(got, piece);
}

// A regular file has no reader to wait for: it is written out whole even
// after a second stop signal.
TEST(ChannelFileTest, IsWrittenOutWholeAfterAStop) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Channel channel;
    channel.attach(::fileno(file), false);
    channel.append(std::string(Channel::capacity - 1, 'f'));
    stop_state.signal = SIGINT;
    stop_state.signals = 2;
    channel.flush();
    stop_state.reset();
    EXPECT_EQ(channel.error(), 0);
    EXPECT_EQ(::lseek(::fileno(file), 0, SEEK_END), static_cast<off_t>(Channel::capacity - 1));
    std::fclose(file);
}

// Pieces are counted as they reach the descriptor whole, a large one that
// goes straight out as well.
TEST(ChannelFileTest, CountsThePiecesThatWentOutWhole) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Channel channel;
    channel.attach(::fileno(file), false);
    for (int i = 0; i < 3; ++i) {
        channel.append("a piece\n");
        channel.end_piece();
    }
    channel.append("a prompt, no piece: ");
    EXPECT_EQ(channel.pieces_out(), 0U);
    channel.flush();
    EXPECT_EQ(channel.pieces_out(), 3U);
    channel.append(std::string(Channel::capacity, 'L'));
    channel.end_piece();
    channel.flush();
    EXPECT_EQ(channel.pieces_out(), 4U);
    std::fclose(file);
}

// A regular file whose write fails part way (here at the file-size limit)
// is cut back to the end of its last whole piece.
TEST(ChannelFileTest, AWriteThatFailsPartWayIsCutBackToTheLastWholePiece) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto file_size_signal = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10'000, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    Channel channel;
    channel.attach(fd, false);
    channel.keep_whole_pieces();
    const std::string piece(299, 'p');
    for (int i = 0; i < 40; ++i) {
        channel.append(piece + "\n");
        channel.end_piece();
    }
    channel.flush();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, file_size_signal);
    EXPECT_EQ(channel.error(), EFBIG);
    EXPECT_EQ(channel.pieces_out(), 33U);
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 33 * 300);
    std::fclose(file);
}

TEST(ChannelFailureTest, AFailingDeviceIsRememberedAndTheRestDropped) {
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Channel channel;
    channel.attach(full, false);
    channel.append("lost\n");
    channel.flush();
    EXPECT_EQ(channel.error(), ENOSPC);
    channel.append("dropped\n");
    channel.flush();
    EXPECT_EQ(channel.error(), ENOSPC);
    ::close(full);
}

}  // namespace
}  // namespace chess
