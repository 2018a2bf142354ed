// The buffered output: when bytes leave the buffer, and what a failing
// device leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "board/channel.h"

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
    channel.flush();
    EXPECT_EQ(drain(ends_[0]), "a prompt: ");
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
